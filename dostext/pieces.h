// Pieces of DOS text: the rules that cut a text into them and tell the bad
// ones, and what a scan for the bad ones keeps and gives, which each of
// its paths shares (piece_scan.h is the scan's public face).
//
// The text is DOS text: every carriage return drops out, and the first
// Ctrl-Z ends it. A piece is what one line-at-a-time read of at most
// limit bytes yields of it: the text up to and including the next line
// feed, but never more than limit bytes, counted once the carriage
// returns are gone; the last line needs no line feed.
#ifndef PIECES_H
#define PIECES_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "text_reader.h"

// The block paths read a run in blocks of this many bytes, and may read a
// block past its end.
constexpr size_t scan_block = 64;
static_assert(scan_block <= text_padding, "a run's padding holds a block");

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
// The block paths compare with the range; the portable one looks each
// byte up in the table.
struct byte_classes {
	unsigned char first, last;
	unsigned char of[256];
};

constexpr byte_classes classify_bytes(unsigned char first, unsigned char last)
{
	assert(first <= last);  // the block paths take a range that holds a byte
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
// `limit` bytes, and the bytes outside the words in them. The scan takes
// it at each call rather than keep it (but for the block paths' cut_free,
// which they make of the limit once a run): a program's rule is a
// constant, and where the compiler sees it as one (scan_paths.h), it
// builds each path's scan for it: the portable path's loops find the
// table at an address, the block paths' compares have the range's bytes
// made once, and both have the limit in their instructions and keep the
// registers for the text.
struct piece_rule {
	size_t limit;
	byte_classes classes;
};

// The paths of the scan. The portable one walks the bytes one after
// another, a piece at a time, with the fewest instructions a byte where no
// SIMD is at hand. The block paths, for the SIMD of x86-64 (SSSE3, AVX2,
// AVX-512), take the run's DOS text out of its bytes in a pass of their
// own, then turn each block of the text into bit masks and find the ends
// of its bad pieces from them.
enum class scan_path { portable, ssse3, avx2, avx512 };
constexpr scan_path every_scan_path[] = {scan_path::portable, scan_path::ssse3, scan_path::avx2,
                                         scan_path::avx512};

// The scan of one run.
struct piece_scan {
	scan_path path;      // the path it runs along
	char *text;
	size_t length;       // where the pieces to scan end
	size_t left_end;     // and where the bytes after them, left for the next run, end
	bool last;           // no byte follows the run (the portable path's)
	bool text_ended;     // a Ctrl-Z ended the text in the run
	size_t at;           // where the scan stands: the portable path's next
	                     // piece, the block paths' block in hand,
	size_t piece_start;  // where the piece in progress at its start began,
	uint64_t ends;       // one bit for each piece end of the block,
	uint64_t bad_ends;   // those of bad pieces not yet handed out,
	uint64_t cut_free;   // line feeds that rule out a cut but in the first piece,
	unsigned char carry; // and 1 when the piece going on past the block is bad
};

// The bytes of the whole pieces of a line's first `length` bytes: the line
// is cut every limit bytes.
constexpr size_t whole_pieces(size_t length, size_t limit)
{
	return length / limit * limit;
}

// The space copy_pieces_outside wants past where it writes, which it may
// write into: what a block adds at most, the part of a piece begun before
// it (under limit bytes) and its own bytes with a line end after each,
// and a block more, as the copies are made in whole blocks.
constexpr size_t copy_margin(size_t limit)
{
	return limit + 3 * scan_block;
}

// Whether the scan has handed out or copied every piece of its run.
inline bool scan_finished(const piece_scan *scan)
{
	return scan->at >= scan->length;
}

// What a finished scan leaves of its run: the bytes of a piece begun at
// its end, which the next run must begin with (none where the run is the
// last), and whether a Ctrl-Z ended the text, after which nothing is read.
struct scan_end {
	text_bytes left;
	bool text_ended;
};

inline scan_end end_of_scan(const piece_scan *scan)
{
	assert(scan_finished(scan));
	return {{scan->text + scan->length, scan->left_end - scan->length}, scan->text_ended};
}

#endif
