// Fuzzes the reader, the piece scan and test_word against a plain model
// of what they must do (dostext_model.h): drop every carriage return, stop
// at the first Ctrl-Z, cut into pieces of at most 59 bytes ending after a
// line feed, and call a piece bad when any byte but its line feed is
// outside a to z.
//
// The file comes from memory through the reader's file services, in reads
// of sizes the input picks, small and odd, and may fail at the read it
// picks; the buffer's size is picked too, now and then the program's own.
// So every boundary of the buffer, of the reads and of the scan's blocks is
// crossed. The file is read along each path of the scan that runs here,
// and its pieces taken one by one and in copies into room of a size the
// input picks too; all must agree with the model.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dostext_model.h"
#include "file_io.h"
#include "fuzz_target.h"
#include "piece_scan.h"
#include "platform_output.h"
#include "text_reader.h"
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
size_t platform_write(int, const char *, size_t)
{
	abort();
}

bool platform_close_output()
{
	abort();
}

bool platform_output_is_interactive()
{
	abort();
}

size_t platform_output_block(size_t, size_t)
{
	abort();
}

bool file_is_output(const char *)
{
	return false;
}

namespace {

// What the reader and the scan must find in bytes: the bad pieces of all
// of them, or, when a read failed after them, of their whole pieces, each
// followed by a line feed. test_word must find bad the pieces that hold a
// byte outside the words.
std::string model(const std::string &bytes, bool cut_short)
{
	std::string bad;
	for (const std::string &piece : dos_text_pieces(bytes, piece_limit, cut_short)) {
		bool outside = holds_outside_byte(piece, word_first, word_last);
		check(test_word(piece.data(), piece.size()) == !outside);
		if (outside)
			bad += piece + "\n";
	}
	return bad;
}

// The bad pieces of the run in hand, found piece by piece, each followed
// by a line feed.
std::string bad_pieces(piece_scan *scan)
{
	std::string bad;
	const char *piece;
	size_t piece_length;
	while (next_piece_outside(scan, word_pieces, &piece, &piece_length)) {
		check(piece_length > 0 && piece_length <= piece_limit);
		check(test_word(piece, piece_length) == 0);
		bad.append(piece, piece_length) += "\n";
	}
	return bad;
}

// The same pieces copied in one go.
std::string copied_pieces(piece_scan *scan, size_t room)
{
	std::vector<char> out(room);
	std::string copy;
	while (!scan_finished(scan))
		copy.append(out.data(), copy_pieces_outside(scan, word_pieces, out.data(), out.data() + room));
	return copy;
}

enum class taking { one_by_one, copied };

// Reads the whole file along the path, taking the pieces so; gives the
// bad pieces.
std::string read_served(const served_file &file, size_t room, scan_path path, taking how,
                        size_t output_room)
{
	served = file;
	std::vector<char> buffer(room + text_padding);
	text_file text;
	check(open_text_file(&text, "WORD.LST", buffer.data(), room));
	std::string bad;
	text_bytes left = {};
	text_run run;
	int result;
	while ((result = read_text(&text, left, &run)) > 0) {
		check(run.length > 0);
		piece_scan scan;
		start_piece_scan(&scan, word_pieces, path, run);
		if (how == taking::one_by_one)
			bad += bad_pieces(&scan);
		else
			bad += copied_pieces(&scan, output_room);
		scan_end end = end_of_scan(&scan);
		check(end.left.length < piece_limit && (!run.last || end.left.length == 0));
		if (end.text_ended)
			break;
		left = end.left;
	}
	check(close_text_file(&text) == 0);
	check((result < 0) == served.failed);
	check(!served.read_after_end_mark);
	return bad;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 4)
		return 0;
	// Mostly small buffers, which the reads cross often; now and then the
	// program's own, which the reader fills in whole pages.
	size_t room = data[0] == 255 ? text_room : piece_limit + 1 + data[0] % 128;
	served_file file{};
	file.failing_read = data[1] % 8 == 0 ? data[1] / 8 : 0;
	file.random = data[2];
	file.largest_read = 1 + data[3] % 100;
	file.bytes.assign(reinterpret_cast<const char *>(data) + 4, size - 4);
	const size_t output_room = copy_margin(piece_limit) + data[2] % 128;

	for (scan_path path : every_scan_path) {
		if (!scan_path_runs(path))
			continue;
		for (taking how : {taking::one_by_one, taking::copied}) {
			std::string got = read_served(file, room, path, how, output_room);
			check(got == model(served.bytes.substr(0, served.failed ? served.offset : std::string::npos),
			                   served.failed));
		}
	}
	return 0;
}
