// The DOS runtime on the host, against a fake DOS: its file services and
// standard output, with writes, reads and closes that DOS reports as
// failed or short, and the command tail of the program segment prefix.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "dos.h"
#include "file_io.h"
#include "platform_output.h"

namespace {

// What the fake DOS answers, and what it was asked.
struct fake_dos {
	bool ioctl_fails;
	uintptr_t device_info;       // for standard output
	bool fail_write;             // carry set on every write
	size_t write_short_by;       // a write of more takes this many bytes less
	bool write_nothing;          // a write takes no byte, without carry
	bool fail_file_calls;        // carry set on open, read, seek and close
	std::string file;            // the bytes of the file that open opens
	size_t position;             // where in it the next read starts
	std::vector<std::pair<uintptr_t, std::string>> writes;  // handle, bytes
	std::vector<dos_registers> calls;
} dos;

constexpr uintptr_t device_bit = 0x80;
constexpr uintptr_t file_handle = 5;
constexpr uintptr_t carry_error = 6;  // DOS's "invalid handle"

}  // namespace

bool call_dos(dos_registers &r)
{
	dos.calls.push_back(r);
	switch (r.ax >> 8) {
	case dos_ioctl:
		r.dx = dos.device_info;
		return !dos.ioctl_fails;
	case dos_write:
		if (dos.fail_write) {
			r.ax = carry_error;
			return false;
		}
		r.ax = dos.write_nothing ? 0 : r.cx > dos.write_short_by ? r.cx - dos.write_short_by : r.cx;
		dos.writes.emplace_back(r.bx, std::string(reinterpret_cast<const char *>(r.dx), r.ax));
		return true;
	case dos_open:
		r.ax = dos.fail_file_calls ? carry_error : file_handle;
		dos.position = 0;
		return !dos.fail_file_calls;
	case dos_read: {
		if (dos.fail_file_calls) {
			r.ax = carry_error;
			return false;
		}
		// A device gives as much as is asked for, for ever.
		char *buffer = reinterpret_cast<char *>(r.dx);
		if (dos.device_info & device_bit) {
			memset(buffer, 'r', r.cx);
			r.ax = r.cx;
			return true;
		}
		r.ax = dos.file.copy(buffer, r.cx, std::min(dos.position, dos.file.size()));
		dos.position += r.ax;
		return true;
	}
	case dos_seek: {
		if (dos.fail_file_calls) {
			r.ax = carry_error;
			return false;
		}
		uint32_t offset = r.cx << 16 | r.dx;
		dos.position = (r.ax & 0xFF) == 2 ? dos.file.size() + offset : offset;
		r.ax = dos.position & 0xFFFF;
		r.dx = dos.position >> 16;
		return true;
	}
	case dos_close:
		return !dos.fail_file_calls;
	}
	ADD_FAILURE() << "unexpected DOS function " << (r.ax >> 8);
	return false;
}

namespace {

constexpr uintptr_t out = 1;

// A fake DOS for which standard output is the console, or a file, or a
// handle it can't tell about.
fake_dos answering(uintptr_t device_info, bool ioctl_fails = false)
{
	fake_dos answers{};
	answers.device_info = device_info;
	answers.ioctl_fails = ioctl_fails;
	return answers;
}

const fake_dos console = answering(device_bit);
const fake_dos file = answering(0);
const fake_dos unknown = answering(0, true);

// Bytes that tell by their value where in a text they stand.
std::string numbered(size_t length)
{
	std::string text(length, '\0');
	for (size_t i = 0; i < length; i++)
		text[i] = static_cast<char>(i % 251);
	return text;
}

// The file's size, taken when it is opened, bounds what is read of it: a
// file that grows as it is read, DOS being a system of one program at a
// time, grows by the program's own output.
TEST(FileServices, FileIsReadAsFarAsItReachedWhenOpened)
{
	char buffer[0x9000];
	dos = fake_dos{};
	const std::string list = numbered(0x8100);
	dos.file = list;
	EXPECT_EQ(file_open_read("WORD.LST"), static_cast<int>(file_handle));
	EXPECT_EQ(dos.calls.front().ax, uintptr_t{dos_open << 8});  // AL 0: for reading
	EXPECT_STREQ(reinterpret_cast<const char *>(dos.calls.front().dx), "WORD.LST");
	dos.file += "the program's own output, appended";

	// Read from its start, and to the end it had.
	std::string read;
	EXPECT_EQ(file_read(file_handle, buffer, 0x200), 0x200);
	read.append(buffer, 0x200);
	EXPECT_EQ(file_read(file_handle, buffer, sizeof buffer), 0x7F00);
	read.append(buffer, 0x7F00);
	EXPECT_EQ(file_read(file_handle, buffer, sizeof buffer), 0);
	EXPECT_TRUE(read == list);
	EXPECT_EQ(file_close(file_handle), 0);

	// A device has no size: it is read for as long as it gives, and a
	// read's count goes in CX: DOS reads at most 0x8000 bytes at once.
	dos.device_info = device_bit;
	EXPECT_EQ(file_open_read("CON"), static_cast<int>(file_handle));
	EXPECT_EQ(file_read(file_handle, buffer, sizeof buffer), 0x8000);
	EXPECT_EQ(file_read(file_handle, buffer, sizeof buffer), 0x8000);

	dos.fail_file_calls = true;
	EXPECT_EQ(file_open_read("WORD.LST"), -1);
	EXPECT_EQ(file_read(file_handle, buffer, 100), -1);
	EXPECT_EQ(file_close(file_handle), -1);
}

// The program's own writes to standard output, and its close, which tells
// of every write that failed before it.
TEST(FileServices, WritesToStandardOutput)
{
	// Each byte tells where it stands, so that a write that went on from
	// the wrong place shows.
	const std::string text = numbered(0x9000);
	const struct {
		const char *what;
		size_t short_by;
		bool nothing, carry;
		bool written;
		size_t writes;
	} cases[] = {
		{"in blocks that DOS can take", 0, false, false, true, 2},
		{"a short write goes on", 0x100, false, false, true, 3},
		{"a write of nothing is a failure", 0, true, false, false, 1},
		{"so is one with carry set", 0, false, true, false, 0},
	};
	for (const auto &c : cases) {
		// A failed write is kept until the close: the cases that fail come
		// last.
		dos = fake_dos{};
		dos.write_short_by = c.short_by;
		dos.write_nothing = c.nothing;
		dos.fail_write = c.carry;
		EXPECT_EQ(write_output(text.data(), text.size()), c.written) << c.what;
		EXPECT_EQ(dos.writes.size(), c.writes) << c.what;
		for (const auto &w : dos.writes)
			EXPECT_EQ(w.first, out) << c.what;
		if (c.written) {
			std::string all;
			for (const auto &w : dos.writes)
				all += w.second;
			EXPECT_TRUE(all == text) << c.what;
		}
		dos.fail_write = dos.write_nothing = false;
		EXPECT_EQ(close_output(), c.written) << c.what;
		EXPECT_EQ(dos.calls.back().ax, uintptr_t{dos_close << 8}) << c.what;
		EXPECT_EQ(dos.calls.back().bx, out) << c.what;
	}
	dos = fake_dos{};
	dos.fail_file_calls = true;
	EXPECT_FALSE(close_output());
}

// DOS writes each write at once to a character device.
TEST(FileServices, StandardOutputIsInteractiveOnADevice)
{
	const struct {
		const char *what;
		fake_dos answers;
		bool device;
	} cases[] = {{"console", console, true}, {"file", file, false}, {"unknown", unknown, true}};
	for (const auto &c : cases) {
		dos = c.answers;
		EXPECT_EQ(platform_output_is_interactive(), c.device) << c.what;
		EXPECT_EQ(dos.calls.back().bx, uintptr_t{1}) << c.what;
	}
	EXPECT_FALSE(file_is_output("WORD.LST"));
}

// The arguments that the command tail of a program segment prefix holds.
std::vector<std::string> arguments_of(size_t length_byte, const std::string &tail)
{
	char psp[0x100] = {};
	psp[tail_length_offset] = static_cast<char>(length_byte);
	tail.copy(psp + tail_offset, sizeof psp - tail_offset);
	char text[tail_max + 1];
	char *argv[tail_max_args + 1];
	int count = split_program_arguments(psp, text, argv);
	EXPECT_EQ(argv[count], nullptr);
	return std::vector<std::string>(argv, argv + count);
}

TEST(ProgramSegmentPrefix, CommandTail)
{
	using strings = std::vector<std::string>;
	const std::string x127(127, 'x');
	const struct {
		size_t length_byte;
		std::string tail;
		strings expected;
	} cases[] = {
		{4, " abc\r", {"abc"}},
		{3, "abc\r", {"abc"}},  // no blank before the first argument
		{0, "\rabc", {}},
		{9, " ab\rcd ef", {"ab"}},  // the carriage return ends the tail
		{3, " abcdef\r", {"ab"}},   // so does its length
		{255, x127 + "yz", {x127}},  // at most 127 characters
	};
	for (const auto &c : cases)
		EXPECT_EQ(arguments_of(c.length_byte, c.tail), c.expected) << '[' << c.tail << ']';
}

}  // namespace
