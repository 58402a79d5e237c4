// Standard output as every platform keeps it: a write that failed is kept,
// so that the close tells of it, whatever was written after it. Each
// platform's services give the calls that write and close
// (platform_output.h).
#include "file_io.h"

#include "platform_output.h"

namespace {

bool output_failed = false;  // by a write_output, for close_output to tell

}  // namespace

bool write_output(const char *text, size_t length)
{
	if (platform_write_output(text, length))
		return true;
	output_failed = true;
	return false;
}

bool close_output()
{
	bool closed = platform_close_output();
	return closed && !output_failed;
}
