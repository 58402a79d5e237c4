// File services of DOS. DOS refuses to open a directory as a file.
#include "file_io.h"

#include <stdio.h>

#include "dos.h"

namespace {

constexpr unsigned access_read = 0x00;
// A read's count goes in CX, 16 bits wide: a larger one would be cut to
// its low 16 bits. 0x8000 is the largest power of two there, a whole
// number of sectors.
constexpr size_t read_max = 0x8000;

}  // namespace

int file_open_read(const char *name)
{
	dos_registers r = {dos_ax(dos_open, access_read), 0, 0, dos_offset(name)};
	return call_dos(r) ? static_cast<int>(r.ax) : -1;
}

long file_read(int handle, char *buffer, size_t size)
{
	dos_registers r = {dos_ax(dos_read), static_cast<dos_word>(handle),
	                   static_cast<dos_word>(size < read_max ? size : read_max), dos_offset(buffer)};
	return call_dos(r) ? static_cast<long>(r.ax) : -1;
}

int file_close(int handle)
{
	dos_registers r = {dos_ax(dos_close), static_cast<dos_word>(handle), 0, 0};
	return call_dos(r) ? 0 : -1;
}

// Through the runtime's standard output: text mode, so each line feed goes
// out as CR LF, and a short write, one of nothing included, is an error.
bool write_output(const char *text, size_t length)
{
	return fwrite(text, 1, length, stdout) == length;
}

// Writes out what standard output holds, then closes handle 1; the stream
// keeps the error of any write that failed before.
bool close_output()
{
	return fclose(stdout) == 0;
}

bool output_is_device()
{
	return handle_is_device(standard_output);
}

bool file_is_output(const char *)
{
	return false;  // no inodes to compare
}
