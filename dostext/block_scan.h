// The piece scan, block by block, for a path of its own: each block path
// (SSSE3, AVX2) instantiates these with its own classification of a block
// and its own copies, in a source file of its own that may be built for a
// processor of its own; everything here has internal linkage, so no
// path's code ends up in another's.
#ifndef BLOCK_SCAN_H
#define BLOCK_SCAN_H

#include "dostext.h"
#include "scan_bits.h"
#include "scan_kernel.h"

namespace {

using scan_bits::bits_below;
using scan_bits::highest_bit;
using scan_bits::lowest_bit;

// Where the piece that ends at bit `end` of the block in hand begins.
inline size_t piece_begin(const piece_scan *scan, size_t end)
{
	uint64_t ends_before = scan->ends & bits_below(end);
	return ends_before != 0 ? scan->at + highest_bit(ends_before) + 1 : scan->piece_start;
}

// What the scan keeps of a run, apart from where it stands in it.
struct run_shape {
	const char *text, *end;
	size_t limit;
	uint64_t cut_free;
	unsigned char first, last;
};

inline run_shape shape_of(const piece_scan *scan, const piece_rule &rule)
{
	return {scan->text, scan->text + scan->length, rule.limit, scan->cut_free,
	        rule.classes.first, rule.classes.last};
}

// The piece ends of the block at `block`, and in *bad the ends of its bad
// pieces. Path::classify marks a block's line feeds and its bytes outside
// the range that aren't line feeds; only the bytes of the run count.
// piece_start: where the piece in progress began.
template <typename Path>
inline uint64_t find_ends(const run_shape &run, const char *block, const char *piece_start,
                          unsigned char *carry, uint64_t *bad)
{
	uint64_t feeds, outside;
	Path::classify(block, run.first, run.last, &feeds, &outside);
	size_t held = block - piece_start;
	uint64_t ends;
	if (run.end - block <= static_cast<ptrdiff_t>(scan_block)) {
		// The run holds whole pieces: its last byte ends one.
		size_t n = run.end - block;
		feeds &= bits_below(n);
		outside &= bits_below(n);
		ends = scan_bits::place_cuts(feeds, n, held, run.limit) | uint64_t{1} << (n - 1);
	} else {
		ends = scan_bits::feeds_and_first_cut(feeds, held, run.limit);
		if ((ends & run.cut_free) == 0)  // rare: a cut may fall after the first piece
			ends = scan_bits::place_cuts(feeds, scan_block, held, run.limit);
	}
	*bad = scan_bits::bad_piece_ends(ends, outside, carry);
	return ends;
}

template <typename Path>
inline void take_block(piece_scan *scan, const piece_rule &rule)
{
	scan->ends = find_ends<Path>(shape_of(scan, rule), scan->text + scan->at,
	                             scan->text + scan->piece_start, &scan->carry, &scan->bad_ends);
}

// Starts with the run's first block in hand.
template <typename Path>
inline void start_scan(piece_scan *scan, const piece_rule &rule)
{
	scan->piece_start = 0;
	scan->ends = scan->bad_ends = 0;
	scan->cut_free = scan_bits::cut_free_feeds(rule.limit);
	scan->carry = 0;
	if (scan->length > 0)
		take_block<Path>(scan, rule);
}

// Where the piece in progress after a block begins, given where it began
// before it and the block's ends.
inline size_t next_piece_start(size_t block, size_t piece_start, uint64_t ends)
{
	return ends != 0 ? block + highest_bit(ends) + 1 : piece_start;
}

// Takes the next block in hand. Gives false at the end of the run.
template <typename Path>
inline bool next_block(piece_scan *scan, const piece_rule &rule)
{
	if (scan->at >= scan->length)
		return false;
	scan->piece_start = next_piece_start(scan->at, scan->piece_start, scan->ends);
	scan->at += scan_block;
	scan->ends = scan->bad_ends = 0;
	if (scan->at >= scan->length)
		return false;
	take_block<Path>(scan, rule);
	return true;
}

// The next bad piece, from the bad ends of the blocks.
template <typename Path>
inline bool next_piece(piece_scan *scan, const piece_rule &rule, const char **piece,
                       size_t *length)
{
	while (scan->bad_ends == 0) {
		if (!next_block<Path>(scan, rule))
			return false;
	}
	size_t end = lowest_bit(scan->bad_ends);
	size_t begin = piece_begin(scan, end);
	*piece = scan->text + begin;
	*length = scan->at + end + 1 - begin;
	scan->bad_ends &= scan->bad_ends - 1;
	return true;
}

// Copies text[0, length) to out; gives the end of the copy. It copies
// whole halves of a block, which costs less than a copy of the length
// itself: the reader keeps a block readable past the text, and the caller
// a block of room past the output. Most pieces are words, shorter than
// half a block: copying half a block for them halves the stores, which
// take most of the time.
template <typename Path, bool pieces_fit_block>
inline char *copy_text(char *out, const char *text, size_t length)
{
	constexpr size_t half = scan_block / 2;
	Path::copy_half_block(out, text);
	if (length > half)
		Path::copy_half_block(out + half, text + half);
	for (size_t done = scan_block; !pieces_fit_block && done < length; done += half)
		Path::copy_half_block(out + done, text + done);
	return out + length;
}

// Copies a piece and a line feed to out; gives the end of what it wrote.
template <typename Path, bool pieces_fit_block>
inline char *copy_piece(char *out, const char *piece, size_t length)
{
	out = copy_text<Path, pieces_fit_block>(out, piece, length);
	*out = '\n';
	return out + 1;
}

// Which blocks copy_many_pieces copies: those of four pieces or more, where
// the count of bad pieces after the first is hard to guess.
constexpr size_t least_many_pieces = 4;

// Where the bad piece that ends at bad's lowest bit begins, but the one in
// progress at the block's start: after the end before it, the highest bit
// of ends << 1 up to its end's, where bad ^ (bad - 1) is the bits up to
// bad's lowest. Where bad is 0, some place in the block.
inline size_t bad_piece_begin(uint64_t ends, uint64_t bad)
{
	return highest_bit((ends << 1 | 1) & (bad ^ (bad - 1)));
}

// Copies the bad pieces with these ends of a block of many pieces but the
// first: the next two whether they are there or not, which costs less
// than a branch on their count that would often be guessed wrong, then
// the rest one at a time. One that isn't there is a copy of nothing, and
// out stays.
template <typename Path, bool pieces_fit_block>
inline char *copy_many_pieces(char *out, const char *block, uint64_t ends, uint64_t bad)
{
	for (int i = 0; i < 2; i++) {
		size_t there = -static_cast<size_t>(bad != 0);
		size_t begin = bad_piece_begin(ends, bad);
		size_t length = (scan_bits::lowest_bit_or_none(bad) + 1 - begin) & there;
		copy_piece<Path, pieces_fit_block>(out, block + begin, length);
		out += (length + 1) & there;
		bad &= bad - 1;
	}
	for (; bad != 0; bad &= bad - 1) {
		size_t begin = bad_piece_begin(ends, bad);
		out = copy_piece<Path, pieces_fit_block>(out, block + begin, lowest_bit(bad) + 1 - begin);
	}
	return out;
}

// Which blocks expand_block_pieces copies: expanding takes eight shuffles
// whatever the block holds, and dropping a good piece one move, which
// pays where four pieces or more are bad and two or fewer good. What
// follows a good piece in the copy, at most 63 bytes and a line feed for
// each of the other ends, fits a move.
constexpr size_t least_bad_expanded = 4;
constexpr size_t most_good_dropped = 2;
constexpr size_t most_ends_expanded = 16;
constexpr size_t move_length = 96;  // what a path's move_down moves
static_assert(scan_block - 1 + most_ends_expanded - 1 <= move_length,
              "a move takes what follows a good piece");
// A move reads and writes move_length bytes from a place in the copy,
// which holds fewer than limit bytes from before the block, then the block
// with a line feed after each end at most.
static_assert(scan_block + most_ends_expanded + move_length <= copy_margin(0),
              "the room of a block's copy holds a move");

// Copies the bad pieces that end in a block, most of its pieces: the part
// of the first from before the block, then the block up to its last end
// with a line feed after each bad end; then drops each good piece from the
// copy, the last first, by moving what follows it down over it.
template <typename Path, bool pieces_fit_block>
inline char *expand_block_pieces(char *out, const char *block, const char *piece_start,
                                 uint64_t ends, uint64_t bad)
{
	size_t before_block = block - piece_start;
	copy_text<Path, pieces_fit_block>(out, piece_start, before_block);
	Path::expand_block(out + before_block, block, bad);
	char *end = out + before_block + highest_bit(ends) + 1 + scan_bits::bit_count(bad);
	for (uint64_t good = ends & ~bad; good != 0;) {
		size_t last = highest_bit(good);
		good &= ~(uint64_t{1} << last);
		// The good piece begins after the end before it, or at out.
		uint64_t ends_before = ends & bits_below(last);
		char *from = out;
		if (ends_before != 0) {
			size_t begin = highest_bit(ends_before) + 1;
			from = out + before_block + begin + scan_bits::bit_count(bad & bits_below(begin));
		}
		char *after = out + before_block + last + 1 + scan_bits::bit_count(bad & bits_below(last));
		Path::move_down(from, after);
		end -= after - from;
	}
	return end;
}

// Copies the bad pieces with these ends of the block at `block`. The
// first piece to end in it began at piece_start; it is copied whether it
// is bad or not, and kept only if bad, which costs less than a branch that
// would often be guessed wrong. Every other begins after the end before
// it (bad_piece_begin). With many_pieces, those go to copy_many_pieces.
template <typename Path, bool pieces_fit_block, bool many_pieces = false>
inline char *copy_block_pieces(char *out, const char *block, const char *piece_start,
                               uint64_t ends, uint64_t bad)
{
	if (bad == 0)
		return out;
	uint64_t first = ends & -ends;
	char *after_first = copy_piece<Path, pieces_fit_block>(out, piece_start,
	                                                   block + lowest_bit(ends) + 1 - piece_start);
	out = (bad & first) != 0 ? after_first : out;
	if constexpr (many_pieces)
		return copy_many_pieces<Path, pieces_fit_block>(out, block, ends, bad & ~first);
	for (bad &= ~first; bad != 0; bad &= bad - 1) {
		const char *begin = block + bad_piece_begin(ends, bad);
		out = copy_piece<Path, pieces_fit_block>(out, begin, block + lowest_bit(bad) + 1 - begin);
	}
	return out;
}

// The bulk of the scan keeps its state in local variables, which the
// compiler can keep in registers: no store of a copy can alias them.
//
// It finds the next block's ends before it copies the pieces of the block
// in hand, which needs only where the block's last piece ends. The next
// block's way of copying then hangs on values found early, so that the
// processor soon finds out when it guessed that way wrong, and the work it
// throws away when it did is shorter.
template <typename Path, bool pieces_fit_block>
inline char *copy_run_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	const run_shape run = shape_of(scan, rule);
	const char *block = run.text + scan->at;
	const char *piece_start = run.text + scan->piece_start;
	uint64_t ends = scan->ends, bad = scan->bad_ends;
	unsigned char carry = scan->carry;
	size_t room = copy_margin(run.limit);
	if (static_cast<size_t>(out_end - out) >= room) {
		const char *last_out = out_end - room;  // the last place to copy a block's pieces to
		while (block < run.end && out <= last_out) {
			// The next block, and where the piece in progress at its start
			// began. Pieces that fit a block leave no block without an end.
			const char *next = block + scan_block;
			const char *next_start =
				pieces_fit_block || ends != 0 ? block + highest_bit(ends) + 1 : piece_start;
			uint64_t next_ends = 0, next_bad = 0;
			if (next < run.end)
				next_ends = find_ends<Path>(run, next, next_start, &carry, &next_bad);
			if constexpr (Path::copies_many_pieces) {
				if (scan_bits::bit_count(bad) >= least_bad_expanded
				    && scan_bits::bit_count(ends & ~bad) <= most_good_dropped
				    && scan_bits::bit_count(ends) <= most_ends_expanded)
					out = expand_block_pieces<Path, pieces_fit_block>(out, block, piece_start, ends, bad);
				else if (scan_bits::bit_count(ends) >= least_many_pieces)
					out = copy_block_pieces<Path, pieces_fit_block, true>(out, block, piece_start, ends, bad);
				else
					out = copy_block_pieces<Path, pieces_fit_block>(out, block, piece_start, ends, bad);
			} else {
				out = copy_block_pieces<Path, pieces_fit_block>(out, block, piece_start, ends, bad);
			}
			block = next;
			piece_start = next_start;
			ends = next_ends;
			bad = next_bad;
		}
	}
	scan->at = block - run.text;
	scan->piece_start = piece_start - run.text;
	scan->ends = ends;
	scan->bad_ends = bad;
	scan->carry = carry;
	return out;
}

// Where no piece is longer than a block, as on wordlint's lists, a
// piece's copy is one block.
template <typename Path>
char *copy_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	if (rule.limit <= scan_block)
		return copy_run_pieces<Path, true>(scan, rule, out, out_end);
	return copy_run_pieces<Path, false>(scan, rule, out, out_end);
}

template <typename Path>
constexpr scan_kernel kernel_of{start_scan<Path>, next_piece<Path>, copy_pieces<Path>};

}  // namespace

#endif
