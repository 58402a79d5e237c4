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

struct text_file {
	int handle;
	bool at_end;        // end of file or Ctrl-Z reached: no more reads
	size_t limit;       // the most bytes a piece holds
	char *buffer;
	size_t room;        // for text, in front of the padding
	size_t start, end;  // buffer[start, end): text read but not handed out
	unsigned long read_so_far;  // bytes of the file read
};

// Opens the named file, to be cut into pieces of at most limit bytes, with
// buffer[0, room + scan_padding) as its reading buffer. limit must be
// above 0 and below room: a line that fills the buffer is cut into whole
// pieces. Gives false when the file can't be opened.
bool open_text_file(text_file *file, const char *name, size_t limit, char *buffer, size_t room);

template <size_t room>
bool open_text_file(text_file *file, const char *name, size_t limit, text_buffer<room> *buffer)
{
	return open_text_file(file, name, limit, buffer->bytes, room);
}

// Hands out the next run of text: whole pieces, from where the last run
// ended. Gives 1 and the run, 0 at the end of the text, or -1 on a read
// error, which drops the piece it interrupted. The run stays valid until
// the next call.
int read_pieces(text_file *file, const char **run, size_t *length);

// Gives 0, or -1 when the close fails.
int close_text_file(text_file *file);

// Finds the pieces of a run that hold a byte outside [first, last] other
// than their line feed. Carriage returns don't reach it: the reader has
// dropped them.
//
// The scan has a path for each kind of processor. The portable one, what
// the DOS build runs, takes a piece at a time, byte by byte. Those for
// SIMD, SSE2 and AVX2 on x86-64, take the run a block at a time: they
// classify the block's bytes into bit masks, find the ends of its bad
// pieces from them, and then walk those.
enum class scan_path { portable, sse2, avx2 };

// Whether this build has the path and this processor runs it.
bool scan_path_runs(scan_path path);

// The fastest path that runs here.
scan_path fastest_scan_path();

struct piece_scan {
	const char *text;
	size_t length, limit;
	size_t block;           // offset of the block in hand; the portable
	                        // path's is the piece it stands at
	size_t piece_start;     // where the piece in progress at its start began
	uint64_t ends;          // one bit for each piece end of the block
	uint64_t bad_ends;      // those of bad pieces not yet handed out
	uint64_t cut_free;      // line feeds that rule out a cut but in the first piece
	unsigned char carry;    // 1: the piece going on past the block is bad
	unsigned char first, last;
	scan_path path;
};

// Starts a scan of run[0, length) for pieces of at most limit bytes. The
// run must lie in the buffer of a text_file, as read_pieces hands it out.
void start_piece_scan(piece_scan *scan, const char *run, size_t length, size_t limit,
                      unsigned char first, unsigned char last,
                      scan_path path = fastest_scan_path());

// Gives true and the next piece holding a byte outside the range, or false
// when the run holds no more.
bool next_piece_outside(piece_scan *scan, const char **piece, size_t *length);

// The room copy_pieces_outside wants past where it writes: what a block
// adds at most, the part of a piece begun before it (under limit bytes)
// and its own bytes with a line feed after each, and a block more, as the
// copies are made in whole blocks.
constexpr size_t block_output_room(size_t limit)
{
	return limit + 3 * scan_block;
}

// Copies the pieces holding a byte outside the range, each followed by a
// line feed, to out, while [out, out_end) has block_output_room(limit)
// bytes; gives the end of what it wrote. It may write past that end, never
// past out_end. The pieces next_piece_outside handed out are not copied
// again.
char *copy_pieces_outside(piece_scan *scan, char *out, char *out_end);

// Whether the scan has handed out or copied every piece of its run.
bool scan_finished(const piece_scan *scan);

#endif
