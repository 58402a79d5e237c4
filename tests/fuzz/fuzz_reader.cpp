// Fuzzes the DOS text reader, the piece scan and test_word against a plain
// model of what they must do, written here one byte at a time: drop every
// carriage return, stop at the first Ctrl-Z, cut into pieces of at most 59
// bytes ending after a line feed, and call a piece bad when any byte is
// outside a to z, line feed and carriage return.
//
// The file comes from memory through the reader's file services, in reads
// of sizes the input picks, small and odd, and may fail at the read it
// picks; the buffer's size is picked too, now and then the program's own.
// So every boundary of the buffer, of the reads and of the scan's blocks is
// crossed. Each path of the scan that runs here scans every run, piece by
// piece and in one copy into room of a size the input picks too; all must
// agree.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dostext.h"
#include "file_io.h"
#include "fuzz_target.h"
#include "wordlint.h"

namespace {

// The file as the reader's file services serve it.
struct served_file {
	std::string bytes;
	size_t offset;
	uint32_t random;      // picks the size of each read
	size_t largest_read;
	int reads, failing_read;  // failing_read 0: none fails
	bool failed, read_after_end_mark;
} served;

uint32_t next_random()
{
	served.random = served.random * 1103515245 + 12345;
	return served.random >> 16;
}

void check(bool condition)
{
	if (!condition)
		abort();
}

}  // namespace

int file_open_read(const char *)
{
	return 3;
}

long file_read(int, char *buffer, size_t size)
{
	check(!served.failed);
	if (served.bytes.find('\x1a') < served.offset)
		served.read_after_end_mark = true;
	if (++served.reads == served.failing_read) {
		served.failed = true;
		return -1;
	}
	size_t n = 1 + next_random() % served.largest_read;
	n = std::min({n, size, served.bytes.size() - served.offset});
	served.bytes.copy(buffer, n, served.offset);
	served.offset += n;
	return n;
}

int file_close(int)
{
	return 0;
}

// The target calls the reader and the scan, never the program's output.
bool write_output(const char *, size_t)
{
	abort();
}

bool close_output()
{
	abort();
}

bool output_is_device()
{
	return false;
}

bool file_is_output(const char *)
{
	return false;
}

namespace {

struct pieces {
	std::string text;
	std::vector<std::string> bad;
	bool operator==(const pieces &o) const { return text == o.text && bad == o.bad; }
};

// What the reader must hand out of bytes: all of them, or, when a read
// failed after them, only their whole pieces.
pieces model(const std::string &bytes, bool whole_only)
{
	pieces out;
	std::string piece;
	auto end_piece = [&] {
		bool bad = false;
		for (unsigned char c : piece)
			bad |= !(is_word_byte(c) || c == '\n' || c == '\r');
		check(test_word(piece.data(), piece.size()) == !bad);
		out.text += piece;
		if (bad)
			out.bad.push_back(piece);
		piece.clear();
	};
	for (char c : bytes) {
		if (c == '\x1a') {
			whole_only = false;
			break;
		}
		if (c == '\r')
			continue;
		piece += c;
		if (c == '\n' || piece.size() == piece_limit)
			end_piece();
	}
	if (!piece.empty() && !whole_only)
		end_piece();
	return out;
}

// The bad pieces of a run, found piece by piece.
std::vector<std::string> bad_pieces(const char *run, size_t length, scan_path path)
{
	piece_scan scan;
	start_piece_scan(&scan, run, length, piece_limit, word_first, word_last, path);
	std::vector<std::string> bad;
	const char *piece;
	size_t piece_length;
	while (next_piece_outside(&scan, &piece, &piece_length)) {
		check(piece_length > 0 && piece_length <= piece_limit);
		check(test_word(piece, piece_length) == 0);
		bad.emplace_back(piece, piece_length);
	}
	return bad;
}

// The same pieces copied in one go, each followed by a line feed.
std::string copied_pieces(const char *run, size_t length, scan_path path, size_t room)
{
	piece_scan scan;
	start_piece_scan(&scan, run, length, piece_limit, word_first, word_last, path);
	std::vector<char> out(room);
	std::string copy;
	while (!scan_finished(&scan))
		copy.append(out.data(), copy_pieces_outside(&scan, out.data(), out.data() + room));
	return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 4)
		return 0;
	// Mostly small buffers, which the reads cross often; now and then the
	// program's own, which the reader fills in whole pages.
	size_t room = data[0] == 255 ? text_room : piece_limit + 1 + data[0] % 128;
	served = served_file{};
	served.failing_read = data[1] % 8 == 0 ? data[1] / 8 : 0;
	served.random = data[2];
	served.largest_read = 1 + data[3] % 100;
	served.bytes.assign(reinterpret_cast<const char *>(data) + 4, size - 4);

	std::vector<char> buffer(room + scan_padding);
	text_file file;
	check(open_text_file(&file, "WORD.LST", piece_limit, buffer.data(), room));
	pieces got;
	const char *run;
	size_t length;
	int result;
	const size_t output_room = block_output_room(piece_limit) + data[2] % 128;
	while ((result = read_pieces(&file, &run, &length)) > 0) {
		check(length > 0);
		got.text.append(run, length);
		std::vector<std::string> bad = bad_pieces(run, length, scan_path::portable);
		std::string joined;
		for (const auto &piece : bad)
			joined += piece + "\n";
		for (scan_path path : {scan_path::portable, scan_path::sse2, scan_path::avx2}) {
			if (!scan_path_runs(path))
				continue;
			check(bad_pieces(run, length, path) == bad);
			check(copied_pieces(run, length, path, output_room) == joined);
		}
		got.bad.insert(got.bad.end(), bad.begin(), bad.end());
	}
	check(close_text_file(&file) == 0);

	check((result < 0) == served.failed);
	check(!served.read_after_end_mark);
	check(got == model(served.bytes.substr(0, served.failed ? served.offset : std::string::npos),
	                   served.failed));
	return 0;
}
