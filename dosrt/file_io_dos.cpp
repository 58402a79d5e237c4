// File services of DOS. DOS refuses to open a directory as a file. What
// more than one call needs is kept out of line: the .COM image is small.
#include "file_io.h"
#include "platform_output.h"

#include "dos.h"

namespace {

constexpr unsigned access_read = 0x00;
constexpr unsigned seek_from_start = 0x00;
constexpr unsigned seek_from_end = 0x02;
constexpr unsigned ioctl_get_device_info = 0x00;
constexpr unsigned device_info_is_device = 0x80;

// A read's or a write's count goes in CX, 16 bits wide: a larger one
// would be cut to its low 16 bits. 0x8000 is the largest power of two
// there, a whole number of sectors.
constexpr size_t transfer_max = 0x8000;

// DOS runs one program at a time, so a file grows while it is read only by
// what the program itself writes to it, as when its output is appended to
// the file it reads (WORDLINT W.LST >> W.LST): it would read its own
// output back until the disk is full. So a file is read only as far as it
// reached when it was opened. The programs read one file at a time: what
// is left of the last one opened; a device has no end to keep.
constexpr uint32_t no_end = 0xFFFFFFFF;
int handle_opened_last = -1;  // no handle
uint32_t left_to_read;

// Moves the file's position to offset 0 from where `from` says; gives
// the new position, or no_end.
[[gnu::noinline]] uint32_t seek_file(dos_word handle, unsigned from)
{
	dos_registers r = {dos_ax(dos_seek, from), handle, 0, 0};
	return call_dos(r) ? static_cast<uint32_t>(r.dx) << 16 | static_cast<uint16_t>(r.ax) : no_end;
}

// Writes all of text[0, length) to the handle.
[[gnu::noinline]] bool write_all(dos_word handle, const char *text, size_t length)
{
	while (length > 0) {
		size_t chunk = length < transfer_max ? length : transfer_max;
		dos_registers r = {dos_ax(dos_write), handle, static_cast<dos_word>(chunk), dos_offset(text)};
		if (!call_dos(r) || r.ax == 0)
			return false;
		text += r.ax;
		length -= r.ax;
	}
	return true;
}

// A handle DOS can't tell about counts as a device, which gets each call
// at once.
bool handle_is_device(dos_word handle)
{
	dos_registers r = {dos_ax(dos_ioctl, ioctl_get_device_info), handle, 0, 0};
	return !call_dos(r) || (r.dx & device_info_is_device) != 0;
}

}  // namespace

int file_open_read(const char *name)
{
	dos_registers r = {dos_ax(dos_open, access_read), 0, 0, dos_offset(name)};
	if (!call_dos(r))
		return -1;
	handle_opened_last = r.ax;
	left_to_read = no_end;
	if (!handle_is_device(r.ax)) {
		uint32_t size = seek_file(r.ax, seek_from_end);
		if (seek_file(r.ax, seek_from_start) == 0)
			left_to_read = size;
	}
	return static_cast<int>(r.ax);
}

long file_read(int handle, char *buffer, size_t size)
{
	uint32_t left = handle == handle_opened_last ? left_to_read : no_end;
	if (size > transfer_max)
		size = transfer_max;
	if (size > left)
		size = left;
	if (size == 0)
		return 0;
	dos_registers r = {dos_ax(dos_read), static_cast<dos_word>(handle),
	                   static_cast<dos_word>(size), dos_offset(buffer)};
	if (!call_dos(r))
		return -1;
	if (left != no_end)
		left_to_read = left - r.ax;
	return static_cast<long>(r.ax);
}

int file_close(int handle)
{
	dos_registers r = {dos_ax(dos_close), static_cast<dos_word>(handle), 0, 0};
	return call_dos(r) ? 0 : -1;
}

// In blocks DOS can take; a short write is a full disk, which the next
// write, of nothing, confirms. DOS writes the bytes as they are: a program
// writes DOS text's line ends itself.
bool platform_write_output(const char *text, size_t length)
{
	return write_all(standard_output, text, length);
}

bool platform_close_output()
{
	return file_close(standard_output) == 0;
}

void write_error(const char *text, size_t length)
{
	write_all(standard_error, text, length);
}

// DOS's own streams write each write at once to the console and any
// other character device, and blocks to a file.
bool platform_output_is_interactive()
{
	return handle_is_device(standard_output);
}

bool file_is_output(const char *)
{
	return false;  // no inodes to compare
}
