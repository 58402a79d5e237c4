// wordlint: checks a word list, one word a line in the lower-case letters
// a to z alone, and prints every line that breaks the rule.
#include "wordlint.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dostext.h"
#include "file_io.h"

namespace {

constexpr const char *default_word_file = "word.lst";

constexpr int status_ok = 0;
constexpr int status_cannot_write = 1;
constexpr int status_cannot_open = 3;
constexpr int status_cannot_read = 4;
constexpr int status_cannot_close = 255;

static_assert(piece_limit > 0 && piece_limit < text_room, "a buffer holds pieces");

// The bad pieces, gathered to be written in blocks: on the host, as large
// as a pipe holds, in one write() each; on DOS, where memory is small, in
// the few KiB of DOS's sectors that the program's memory spares. To a
// terminal or another character device, where somebody may be waiting for
// them, they go out as they are found, those of each block of the scan
// together.
#ifdef DOS_TARGET
constexpr size_t report_block = 2048;
#else
constexpr size_t report_block = 64 * 1024;
#endif
constexpr size_t report_spare = block_output_room(piece_limit);
constexpr size_t disk_sector = 512;

// DOS writes the report as it stands, so the copy puts in DOS text's line
// ends itself; elsewhere it has line feeds, which the C runtime's text mode
// turns into CR LF on Windows.
#ifdef DOS_TARGET
constexpr line_ends report_line_ends = line_ends::dos_text;
constexpr const char report_line_end[] = "\r\n";
#else
constexpr line_ends report_line_ends = line_ends::unix_text;
constexpr const char report_line_end[] = "\n";
#endif
constexpr size_t report_line_end_length = sizeof report_line_end - 1;

struct report {
	char *text;   // block + report_spare bytes
	size_t block;
	size_t used;
	bool at_once;
};

// The memory of the reading buffer and of the report.
struct buffers {
	char *text;
	size_t text_room;
	char *report;
	size_t report_block;
};

// Static arrays of the sizes above, which on DOS are small, so that the
// program starts in little memory (the start-up checks that DOS gave it
// what they take). Where the platform spares more memory, as DOS does past
// the program's stack when its block reaches that far, the report takes a
// third of it, in whole sectors, and the reading buffer the rest.
buffers program_buffers()
{
	// Not on the stack, which may be small (ulimit -s).
	static text_buffer<text_room> text;
	static char report_text[report_block + report_spare];
	buffers memory = {text.bytes, text_room, report_text, report_block};
	char *spare;
	size_t size = spare_memory(&spare);
	if (size > sizeof text + sizeof report_text) {
		size_t block = (size - report_spare - scan_padding) / 3 / disk_sector * disk_sector;
		memory.report = spare;
		memory.report_block = block;
		memory.text = spare + block + report_spare;
		memory.text_room = size - (block + report_spare) - scan_padding;
	}
	return memory;
}

// Writes what the report holds: all of it when it goes out at once, else
// its whole blocks, and keeps the rest. What standard output's stream
// holds, the heading, goes out first.
bool write_report(report *out)
{
	size_t length = out->at_once ? out->used : out->used / out->block * out->block;
	if (fflush(stdout) == EOF || !write_output(out->text, length))
		return false;
	out->used -= length;
	memmove(out->text, out->text + length, out->used);
	return true;
}

#ifndef NDEBUG
// Where text[at, length) starts with a line end of the report.
bool line_end_at(const char *text, size_t at, size_t length)
{
	return length - at >= report_line_end_length &&
	       memcmp(text + at, report_line_end, report_line_end_length) == 0;
}

// Checks that test_word finds each piece of a report's text bad. A piece
// holds a line feed only at its end, and a lone line feed is never bad, so
// a line end followed by another ends a piece that ended in one.
void assert_pieces_bad(const char *text, size_t length)
{
	for (size_t begin = 0; begin < length;) {
		size_t end = begin;
		while (!line_end_at(text, end, length))
			end++;
		assert(!test_word(text + begin, end - begin));
		begin = end + report_line_end_length;
		if (line_end_at(text, begin, length))
			begin += report_line_end_length;
	}
}
#endif

// Adds the bad pieces of the run that the scan has in hand, each followed
// by a line end.
bool report_run(report *out, piece_scan *scan)
{
	do {
		// Where they go out at once, room for just one block's pieces
		// makes the copy stop as soon as it has copied any.
		char *start = out->text + out->used;
		char *end = copy_pieces_outside(
			scan, start, out->at_once ? start + report_spare : out->text + out->block + report_spare,
			report_line_ends);
#ifndef NDEBUG
		assert_pieces_bad(start, end - start);
#endif
		out->used = end - out->text;
		if (out->used >= (out->at_once ? 1 : out->block) && !write_report(out))
			return false;
	} while (!scan_finished(scan));
	return true;
}

}  // namespace

int test_word(const char *piece, size_t length)
{
	for (size_t i = 0; i < length; i++) {
		unsigned char c = piece[i];
		if (!(is_word_byte(c) || c == '\n' || c == '\r'))
			return 0;
	}
	return 1;
}

int check_word_file(const char *name)
{
	buffers memory = program_buffers();
	text_file file;
	if (!open_text_file(&file, name, piece_limit, &word_classes, memory.text, memory.text_room)) {
		printf("\a\a\aCannot open Wordfile!");
		exit(status_cannot_open);
	}

	// The scan tests the pieces of a whole run at once, by the same rule
	// as test_word. Output that can't be written ends the reading.
	report out = {memory.report, memory.report_block, 0, output_is_device()};
	bool written = true;
	piece_scan scan;
	int got = 0;
	while (written && (got = read_pieces(&file, &scan)) > 0)
		written = report_run(&out, &scan);
	out.at_once = true;
	written = written && write_report(&out);
	if (got < 0)
		printf("\a\a\aCannot read Wordfile!");
	bool closed = close_text_file(&file) == 0;
	written = written && fflush(stdout) != EOF && !ferror(stdout);

	// The run's status, where each fault outweighs those before it.
	int status = status_ok;
	if (!written)
		status = status_cannot_write;
	if (!closed)
		status = status_cannot_close;
	if (got < 0)
		status = status_cannot_read;
	if (status == status_cannot_write)
		fputs("Cannot write output!\n", stderr);
	return status;
}

int main(int argc, char *argv[])
{
#ifndef DOS_TARGET
	// The report is written in blocks of its own: through stdio's buffer,
	// each would take two writes.
	setvbuf(stdout, nullptr, _IONBF, 0);
#endif
	const char *name = argc < 2 ? default_word_file : argv[1];
	// A report appended to its own word file would be read again, and
	// again: the file would grow without end.
	if (file_is_output(name)) {
		fputs("Wordfile is the output!\n", stderr);
		return status_cannot_open;
	}
	printf("The following words test bad in the file %s:\n", name);
	return check_word_file(name);
}
