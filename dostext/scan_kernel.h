// The piece scan, block by block, for one way of classifying a block.
//
// Each path of the scan (portable, SSE2, AVX2) instantiates these with
// its own classification, in a source file of its own that may be built
// for a processor of its own; everything here has internal linkage, so
// no path's code ends up in another's.
#ifndef SCAN_KERNEL_H
#define SCAN_KERNEL_H

#include <string.h>

#include "dostext.h"
#include "scan_bits.h"

// What a path offers the scan's public functions.
struct scan_kernel {
	void (*take_block)(piece_scan *scan);
	bool (*next_block)(piece_scan *scan);
	char *(*copy_pieces)(piece_scan *scan, char *out, char *out_end);
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(DOS_TARGET)
#define SCAN_PATH_AVX2 1
// In a source file built for AVX2: run only where scan_path_runs says so.
extern const scan_kernel avx2_scan_kernel;
#endif

namespace {

using scan_bits::bits_below;
using scan_bits::highest_bit;
using scan_bits::lowest_bit;

// Where the piece that ends at bit `end` of the block in hand begins.
inline size_t piece_begin(const piece_scan *scan, size_t end)
{
	uint64_t ends_before = scan->ends & bits_below(end);
	return ends_before != 0 ? scan->block + highest_bit(ends_before) + 1 : scan->piece_start;
}

// Turns the block at scan->block into its piece ends and the ends of its
// bad pieces. Path::classify marks a block's line feeds and its bytes
// outside the range that aren't line feeds; only the bytes of the run
// count.
template <typename Path>
inline void take_block(piece_scan *scan)
{
	uint64_t feeds, outside;
	Path::classify(scan->text + scan->block, scan->first, scan->last, &feeds, &outside);
	size_t n = scan->length - scan->block;
	bool last_block = n <= scan_block;
	if (last_block) {
		feeds &= bits_below(n);
		outside &= bits_below(n);
	} else {
		n = scan_block;
	}
	size_t held = scan->block - scan->piece_start;
	uint64_t ends = feeds;
	if (!scan_bits::feeds_end_every_piece(feeds, n, held, scan->limit, scan->middle))
		ends = scan_bits::place_cuts(feeds, n, held, scan->limit);
	// The run holds whole pieces: its last byte ends one.
	if (last_block)
		ends |= uint64_t{1} << (n - 1);
	scan->ends = ends;
	scan->bad_ends = scan_bits::bad_piece_ends(ends, outside, &scan->carry);
}

// Takes the next block in hand, after noting where the piece in progress
// at its start began. Gives false at the end of the run.
template <typename Path>
inline bool next_block(piece_scan *scan)
{
	if (scan->block >= scan->length)
		return false;
	if (scan->ends != 0)
		scan->piece_start = scan->block + highest_bit(scan->ends) + 1;
	scan->block += scan_block;
	scan->ends = scan->bad_ends = 0;
	if (scan->block >= scan->length)
		return false;
	take_block<Path>(scan);
	return true;
}

// Copies a piece and a line feed to out; gives the end of what it wrote.
// Where the path copies whole blocks, a piece of up to a block is copied
// as one, which costs less than a copy of its own length: the reader
// keeps a block readable past the text, and the caller a block of room.
template <typename Path>
inline char *copy_piece(char *out, const char *piece, size_t length)
{
	if (Path::copies_whole_blocks && length <= scan_block)
		memcpy(out, piece, scan_block);
	else
		memcpy(out, piece, length);
	out[length] = '\n';
	return out + length + 1;
}

// Copies the bad pieces of the block in hand that weren't handed out.
template <typename Path>
inline char *copy_block_pieces(piece_scan *scan, char *out)
{
	for (uint64_t bad = scan->bad_ends; bad != 0; bad &= bad - 1) {
		size_t end = lowest_bit(bad);
		size_t begin = piece_begin(scan, end);
		out = copy_piece<Path>(out, scan->text + begin, scan->block + end + 1 - begin);
	}
	scan->bad_ends = 0;
	return out;
}

template <typename Path>
inline char *copy_pieces(piece_scan *scan, char *out, char *out_end)
{
	size_t room = block_output_room(scan->limit);
	while (static_cast<size_t>(out_end - out) >= room) {
		out = copy_block_pieces<Path>(scan, out);
		if (!next_block<Path>(scan))
			break;
	}
	return out;
}

template <typename Path>
constexpr scan_kernel kernel_of{take_block<Path>, next_block<Path>, copy_pieces<Path>};

}  // namespace

#endif
