// wordlint: checks a word list, one word a line in the lower-case letters
// a to z alone, and prints every line that breaks the rule.
#include "wordlint.h"

#include <assert.h>
#include <string.h>

#include "file_io.h"
#include "piece_scan.h"
#include "standard_output.h"
#include "text_reader.h"

namespace {

constexpr const char *default_word_file = "word.lst";

constexpr int status_ok = 0;
constexpr int status_cannot_write = 1;
constexpr int status_word_file_refused = 3;  // it can't be opened, or is the output
constexpr int status_cannot_read = 4;
constexpr int status_cannot_close = 255;

static_assert(piece_limit > 0 && piece_limit < text_room, "a buffer holds pieces");

// The report, the heading and the bad pieces, each line ended by a line
// feed, goes to standard output's buffer (standard_output.h), which writes
// it in blocks, each in one write: of 64 KiB, as much as a Linux pipe
// holds unless it is enlarged; into a pipe that the platform enlarged, as
// large as the pipe then holds, up to 256 KiB. Into a pipe of 1 MiB,
// blocks of 512 KiB ran faster still, but took wordlint's resident size
// to 2 MiB. The scan copies the bad pieces there itself, and wants its
// margin past a block. Where the platform writes each write at once, as
// to a terminal, the pieces of each block of the scan go out together as
// they are found.
constexpr size_t report_block = 64 * 1024;
constexpr size_t report_block_largest = 256 * 1024;
constexpr size_t report_margin = copy_margin(piece_limit);

constexpr bool is_power_of_two(size_t n)
{
	return n != 0 && (n & (n - 1)) == 0;
}
static_assert(is_power_of_two(report_block) && is_power_of_two(report_block_largest),
              "a report's whole blocks are found by a mask");

// The reading buffer and the report's, static arrays of the sizes above:
// not on the stack, which may be small (ulimit -s). Only as much of the
// report's as its blocks take is ever touched.
text_buffer<text_room> reading_buffer;
char report_buffer[report_block_largest + report_margin];

// A failure to write, here as anywhere, is told at the output's end.
void write_text(const char *text)
{
	write_output(text, strlen(text));
}

// Tells of a failure on standard error: a line of its own, line end
// included.
void tell_failure(const char *message)
{
	write_error(message, strlen(message));
}

#ifndef NDEBUG
// Where text[at, length) starts with a line feed.
bool line_feed_at(const char *text, size_t at, size_t length)
{
	return at < length && text[at] == line_feed;
}

// Checks that test_word finds each piece of a report's text bad. A piece
// holds a line feed only at its end, and a lone line feed is never bad, so
// a line feed followed by another ends a piece that ended in one.
void assert_pieces_bad(const char *text, size_t length)
{
	for (size_t begin = 0; begin < length;) {
		size_t end = begin;
		while (!line_feed_at(text, end, length))
			end++;
		assert(!test_word(text + begin, end - begin));
		begin = end + 1;
		if (line_feed_at(text, begin, length))
			begin++;
	}
}
#endif

// Adds the bad pieces of the run that the scan has in hand, each followed
// by a line end, to standard output, which writes out its whole blocks.
// Where it writes each write at once, its space is a block of one byte
// and the margin, and the copy stops as soon as it has copied any. Output
// that can't be written ends the reading.
bool report_run(piece_scan *scan)
{
	do {
		char *space_end;
		char *start = output_space(&space_end);
		char *end = copy_pieces_outside(scan, word_pieces, start, space_end);
#ifndef NDEBUG
		assert_pieces_bad(start, end - start);
#endif
		if (!output_added(end))
			return false;
	} while (!scan_finished(scan));
	return true;
}

}  // namespace

int test_word(const char *piece, size_t length)
{
	for (size_t i = 0; i < length; i++) {
		unsigned char c = piece[i];
		if (!(is_word_byte(c) || c == line_feed || c == carriage_return))
			return 0;
	}
	return 1;
}

int check_word_file(const char *name)
{
	// The heading goes out with the report, in its first block, after the
	// file is opened; before the open, where each write goes out at once.
	buffer_output(report_buffer, report_block, report_block_largest, report_margin);
	write_text("The following words test bad in the file ");
	write_text(name);
	write_text(":\n");

	text_file file;
	if (!open_text_file(&file, name, reading_buffer.bytes, text_room)) {
		write_text("\a\a\aCannot open Wordfile!");
		end_output();
		return status_word_file_refused;
	}

	// The scan tests the pieces of a whole run at once, by the same rule
	// as test_word.
	const scan_path path = fastest_scan_path();
	text_bytes left = {};
	text_run run;
	int read_status;
	while ((read_status = read_text(&file, left, &run)) > 0) {
		piece_scan scan;
		start_piece_scan(&scan, word_pieces, path, run);
		if (!report_run(&scan))
			break;
		scan_end end = end_of_scan(&scan);
		if (end.text_ended)
			break;
		left = end.left;
	}
	if (read_status < 0)
		write_text("\a\a\aCannot read Wordfile!");
	bool closed = close_text_file(&file) == 0;
	bool written = end_output();

	// The run's status, where each fault outweighs those before it.
	int status = status_ok;
	if (!written)
		status = status_cannot_write;
	if (!closed)
		status = status_cannot_close;
	if (read_status < 0)
		status = status_cannot_read;
	return status;
}

int main(int argc, char *argv[])
{
	const char *name = argc < 2 ? default_word_file : argv[1];
	// A report appended to its own word file would be read again, and
	// again: the file would grow without end.
	if (file_is_output(name)) {
		tell_failure("Wordfile is the output!\n");
		return status_word_file_refused;
	}
	return check_word_file(name);
}
