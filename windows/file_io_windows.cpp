// File services of Windows, on the C runtime's file descriptors.
#include "file_io.h"
#include "platform_output.h"

#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <stdio.h>
#include <windows.h>

namespace {

constexpr size_t read_max = INT_MAX;  // _read gives its count as an int
constexpr size_t write_max = INT_MAX;  // and so does _write

HANDLE output_handle()
{
	return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
}

}  // namespace

// Binary mode: the reader applies the DOS text rules itself, and the C
// runtime's text mode would take the carriage returns and the Ctrl-Z
// from it. Windows refuses to open a directory as a file, as DOS does.
int file_open_read(const char *name)
{
	return _open(name, _O_RDONLY | _O_BINARY);
}

// No signal cuts a read short on Windows: a failed read is a fault.
long file_read(int handle, char *buffer, size_t size)
{
	return _read(handle, buffer, static_cast<unsigned>(size < read_max ? size : read_max));
}

int file_close(int handle)
{
	return _close(handle) == 0 ? 0 : -1;
}

// In text mode: each line feed goes out as CR LF; _write counts the bytes
// of text, not those it adds. No signal cuts a write short on Windows, but
// a full disk may. The streams' descriptors are the C runtime's own, the
// same numbers as stdout's and stderr's.
size_t platform_write(int stream, const char *text, size_t length)
{
	int written = _write(stream, text, static_cast<unsigned>(length < write_max ? length : write_max));
	return written > 0 ? written : 0;
}

bool platform_close_output()
{
	return _close(_fileno(stdout)) == 0;
}

// The console gets each line at once; NUL, a serial port, a file or a
// pipe get blocks. Only the console has a console mode.
bool platform_output_is_interactive()
{
	DWORD mode;
	return GetConsoleMode(output_handle(), &mode) != 0;
}

// Windows' pipes, files and devices all take the usual blocks.
size_t platform_output_block(size_t usual, size_t)
{
	return usual;
}

// Only a file on disk can grow under its reader. Windows gives no inode
// in stat, but a disk file is known by the serial number of its volume
// and its index on that volume.
bool file_is_output(const char *name)
{
	HANDLE output = output_handle();
	BY_HANDLE_FILE_INFORMATION output_info;
	if (GetFileType(output) != FILE_TYPE_DISK || !GetFileInformationByHandle(output, &output_info))
		return false;
	// Opened to be asked about alone, sharing all that others may do with it.
	HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                          nullptr, OPEN_EXISTING, 0, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return false;
	BY_HANDLE_FILE_INFORMATION file_info;
	bool known = GetFileInformationByHandle(file, &file_info);
	CloseHandle(file);
	return known && file_info.dwVolumeSerialNumber == output_info.dwVolumeSerialNumber &&
	       file_info.nFileIndexHigh == output_info.nFileIndexHigh &&
	       file_info.nFileIndexLow == output_info.nFileIndexLow;
}
