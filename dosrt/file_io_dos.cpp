// File services of DOS. DOS refuses to open a directory as a file.
#include "file_io.h"

#include <stdio.h>

#include "dos.h"

namespace {

constexpr unsigned access_read = 0x00;
constexpr unsigned seek_from_start = 0x00;
constexpr unsigned seek_from_end = 0x02;

// A read's or a write's count goes in CX, 16 bits wide: a larger one
// would be cut to its low 16 bits. 0x8000 is the largest power of two
// there, a whole number of sectors.
constexpr size_t transfer_max = 0x8000;

// DOS runs one program at a time, so a file grows while it is read only by
// what the program itself writes to it, as when its output is appended to
// the file it reads (WORDLINT W.LST >> W.LST): it would read its own
// output back until the disk is full. So a file is read only as far as it
// reached when it was opened. What is left of each, by handle; a device
// has no end to keep.
constexpr int handles_kept = 20;  // DOS's default FILES=20
constexpr uint32_t no_end = 0xFFFFFFFF;
uint32_t left_to_read[handles_kept];

// Moves the file's position to offset from where `from` says; gives the
// new position, or -1.
long seek_file(dos_word handle, unsigned from, uint32_t offset)
{
	dos_registers r = {dos_ax(dos_seek, from), handle, static_cast<dos_word>(offset >> 16),
	                   static_cast<dos_word>(offset)};
	if (!call_dos(r))
		return -1;
	return static_cast<long>(static_cast<uint32_t>(r.dx) << 16 | static_cast<uint16_t>(r.ax));
}

// What is left to read of the file that handle opens: its size, or no_end
// for a device.
uint32_t size_to_read(dos_word handle)
{
	if (handle_is_device(handle))
		return no_end;
	long size = seek_file(handle, seek_from_end, 0);
	if (size < 0 || seek_file(handle, seek_from_start, 0) != 0)
		return no_end;
	return size;
}

}  // namespace

int file_open_read(const char *name)
{
	dos_registers r = {dos_ax(dos_open, access_read), 0, 0, dos_offset(name)};
	if (!call_dos(r))
		return -1;
	if (r.ax < handles_kept)
		left_to_read[r.ax] = size_to_read(r.ax);
	return static_cast<int>(r.ax);
}

long file_read(int handle, char *buffer, size_t size)
{
	uint32_t left = handle >= 0 && handle < handles_kept ? left_to_read[handle] : no_end;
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
		left_to_read[handle] = left - r.ax;
	return static_cast<long>(r.ax);
}

int file_close(int handle)
{
	dos_registers r = {dos_ax(dos_close), static_cast<dos_word>(handle), 0, 0};
	return call_dos(r) ? 0 : -1;
}

// In blocks DOS can take; a short write is a full disk, which the next
// write, of nothing, confirms.
bool write_output(const char *text, size_t length)
{
	while (length > 0) {
		size_t chunk = length < transfer_max ? length : transfer_max;
		dos_registers r = {dos_ax(dos_write), standard_output, static_cast<dos_word>(chunk),
		                   dos_offset(text)};
		if (!call_dos(r) || r.ax == 0)
			return false;
		text += r.ax;
		length -= r.ax;
	}
	return true;
}

bool output_is_device()
{
	return handle_is_device(standard_output);
}

bool file_is_output(const char *)
{
	return false;  // no inodes to compare
}
