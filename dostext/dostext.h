// Reading a file as DOS text, and cutting it into pieces of a line.
//
// Text mode on DOS drops every carriage return and ends the file at the
// first Ctrl-Z. The reader applies these rules on every platform, so a
// word list reads the same wherever it is checked. It streams the file
// through a buffer that the caller provides and hands out the text in
// runs of whole pieces, as views into that buffer: nothing is copied, and
// a byte 0 is a byte like any other.
//
// A piece is what one line-at-a-time read of at most limit bytes yields:
// the text up to and including the next line feed, but never more than
// limit bytes; the last line of the file needs no line feed.
#ifndef DOSTEXT_H
#define DOSTEXT_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

// The scan reads the text in blocks of this many bytes.
constexpr size_t scan_block = 64;

// The scan's last block may reach past the end of the text: a reader's
// buffer keeps this many bytes readable past any text it holds, and thus
// past the start of any piece or run it hands out.
constexpr size_t scan_padding = scan_block;

// A reader's buffer: room for `room` bytes of text, and the padding.
template <size_t room>
struct text_buffer {
	char bytes[room + scan_padding];
};

constexpr unsigned char line_feed = '\n';
constexpr unsigned char carriage_return = '\r';
constexpr unsigned char end_of_file_mark = 26;  // Ctrl-Z

// What a byte is to the scan: one of a word, one outside the words, or one
// of the bytes that DOS text gives a meaning of its own, whatever the
// words are. One bit each, so that a loop can stop at any of several.
enum byte_class : unsigned char {
	word_byte = 0,
	outside_byte = 1,
	line_feed_byte = 2,
	carriage_return_byte = 4,
	end_mark_byte = 8,
};

// The bytes of a word: those of [first, last], but the three of DOS text.
// The paths for SIMD compare with the range; the portable one looks each
// byte up in the table.
struct byte_classes {
	unsigned char first, last;
	unsigned char of[256];
};

constexpr byte_classes classify_bytes(unsigned char first, unsigned char last)
{
	assert(first <= last);  // the paths for SIMD take a range that holds a byte
	byte_classes classes{first, last, {}};
	for (unsigned c = 0; c < 256; c++) {
		if (c == line_feed)
			classes.of[c] = line_feed_byte;
		else if (c == carriage_return)
			classes.of[c] = carriage_return_byte;
		else if (c == end_of_file_mark)
			classes.of[c] = end_mark_byte;
		else
			classes.of[c] = c >= first && c <= last ? word_byte : outside_byte;
	}
	return classes;
}

// How a text is cut, and what a scan looks for in it: pieces of at most
// `limit` bytes, and the bytes outside the words in them. The reader and
// the scan take it at each call rather than keep it: a program's rule is a
// constant, and where the compiler sees it as one, the portable path's
// loops find the table at an address and the limit in their instructions,
// and keep the registers for the text.
struct piece_rule {
	size_t limit;
	byte_classes classes;
};

// The scan has a path for each kind of processor, and the reader serves
// it: one choice, made when the file is opened. The portable one, what the
// DOS build runs, takes the text a piece at a time, one byte after
// another, and applies the rules of DOS text itself as it goes: the
// reader hands it the file's bytes as they are. The block paths, for the
// SIMD of x86-64 (SSSE3, AVX2), take a run a block at a time: they
// classify the block's bytes into bit masks, find the ends of its bad
// pieces from them, and then walk those; the reader drops the carriage
// returns and ends the text at a Ctrl-Z for them as it reads, with the
// path's own instructions.
enum class scan_path { portable, ssse3, avx2 };

// Whether this build has the path and this processor runs it.
bool scan_path_runs(scan_path path);

// The fastest path that runs here.
scan_path fastest_scan_path();

struct text_file {
	int handle;
	bool at_end;        // end of file or Ctrl-Z reached: no more reads
	scan_path path;
	char *buffer;
	size_t room;        // for text, in front of the padding
	size_t start, end;  // buffer[start, end): text read but not handed out
	unsigned long read_so_far;  // bytes of the file read
	bool scanned;       // the text in hand has been handed out since the last read
};

// Opens the named file, to be scanned along the path, with
// buffer[0, room + scan_padding) as its reading buffer. Gives false when
// the file can't be opened.
bool open_text_file(text_file *file, const char *name, char *buffer, size_t room,
                    scan_path path = fastest_scan_path());

template <size_t room>
bool open_text_file(text_file *file, const char *name, text_buffer<room> *buffer,
                    scan_path path = fastest_scan_path())
{
	return open_text_file(file, name, buffer->bytes, room, path);
}

// The scan of one run: it finds the pieces that hold a byte outside the
// words other than their line feed.
struct piece_scan {
	char *text;
	size_t length;
	scan_path path;
	text_file *file;        // told where the portable path's run ends
	bool last;              // the run ends the text
	size_t at;              // where the scan stands: the portable path's next
	                        // piece, the block paths' block in hand,
	size_t piece_start;     // where the piece in progress at its start began,
	uint64_t ends;          // one bit for each piece end of the block,
	uint64_t bad_ends;      // those of bad pieces not yet handed out,
	uint64_t cut_free;      // line feeds that rule out a cut but in the first piece,
	unsigned char carry;    // and 1 when the piece going on past the block is bad
};

// Hands out the next run of text, from where the last run ended, and
// starts a scan of it for the rule, which is the same at each call on a
// file. Its limit must be above 0 and below the buffer's room: a line that
// fills the buffer is cut into whole pieces. Gives 1, 0 at the end of the
// text, or -1 on a read error, which drops the piece it interrupted. The
// run stays valid until the next call, which must come after its scan, if
// at all. A block path's run holds whole pieces. The portable path's holds
// the bytes as read; its scan may end it early, at a Ctrl-Z, which ends
// the text, or before a piece that the next read may go on, which the next
// run begins with. A Ctrl-Z stands after the run, where the portable
// path's loops stop; the text before it is the scan's to change.
int read_pieces(text_file *file, const piece_rule &rule, piece_scan *scan);

// Gives 0, or -1 when the close fails.
int close_text_file(text_file *file);

// Gives true and the next piece holding a byte outside the words, or false
// when the run holds no more. Every call on a scan gives it the rule that
// started it.
bool next_piece_outside(piece_scan *scan, const piece_rule &rule, const char **piece,
                        size_t *length);

// How a copy ends each piece: with a line feed, or as DOS text, where the
// piece's own line feed and the one after it go out as CR LF each, so
// that DOS can write the copy as it stands. Only the portable path writes
// DOS text.
enum class line_ends { unix_text, dos_text };

// The space copy_pieces_outside wants past where it writes, which it may
// write into: what a block adds at most, the part of a piece begun before
// it (under limit bytes) and its own bytes with a line feed after each,
// and a block more, as the copies are made in whole blocks.
constexpr size_t copy_margin(size_t limit)
{
	return limit + 3 * scan_block;
}

// Copies the pieces holding a byte outside the words, each followed by a
// line end, to out, while [out, out_end) holds copy_margin(limit) bytes,
// as it must at the call; gives the end of what it wrote. It may write
// past that end, never past out_end. The pieces next_piece_outside handed
// out are not copied again.
char *copy_pieces_outside(piece_scan *scan, const piece_rule &rule, char *out, char *out_end,
                          line_ends ends = line_ends::unix_text);

// Whether the scan has handed out or copied every piece of its run.
bool scan_finished(const piece_scan *scan);

#endif
