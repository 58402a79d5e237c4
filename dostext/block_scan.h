// The piece scan, block by block, for a path of its own: each block path
// (SSSE3, AVX2, AVX-512) instantiates these with its own instructions, in
// a source file of its own that is built for its processor; everything
// here has internal linkage, so no path's code ends up in another's.
//
// A path offers:
// - drop_returns(&out, &in, end): the squeeze of DOS text, for as many
//   whole blocks of its own width from in as end leaves;
// - where it has instructions that find a Ctrl-Z and a carriage return in
//   one pass (own_search), find_dos_byte(bytes, end), as first_return
//   takes it;
// - classify(block, first, last, &line_feeds, &outside): a block's masks;
// - where it has instructions that copy a block's bad pieces in one go
//   (own_block_copy), copy_block_part(out, block, ends, bad): the bytes of
//   the bad pieces that end in the block, from the block's start on, each
//   with a line feed after it, and copy_before_block<pieces_fit_block>(out,
//   in, length): a copy of at least length bytes, the part of a piece from
//   before the block; else move_down(out, in), which moves move_length
//   bytes down, and copy_half_block(out, in), for the copies made a piece
//   at a time.
#ifndef BLOCK_SCAN_H
#define BLOCK_SCAN_H

#include <immintrin.h>
#include <string.h>

#include "pieces.h"
#include "scan_bits.h"

namespace {

using scan_bits::bits_below;
using scan_bits::highest_bit;
using scan_bits::lowest_bit;

// Where a piece begins: just after the last of the block's piece ends
// before it, or, where none comes before it, where the piece in progress
// at the block's start began. place(at) gives where the block's byte at
// `at` stands: in the block, or in a copy of it.
template <typename Place>
inline auto piece_begin(uint64_t ends_before, Place place, decltype(place(0)) piece_start)
{
	return ends_before != 0 ? place(highest_bit(ends_before) + 1) : piece_start;
}

inline const char *piece_begin(const char *block, uint64_t ends_before, const char *piece_start)
{
	return piece_begin(ends_before, [block](size_t at) { return block + at; }, piece_start);
}

// Copies in[0, end) to out without its carriage returns, and gives the
// end of what it wrote. The copy may be made in place: out may be in, or
// lie before it.
inline char *squeeze_bytes(char *out, const char *in, const char *end)
{
	for (; in < end; in++) {
		*out = *in;
		out += *in != carriage_return;
	}
	return out;
}

// Moves *end to the first Ctrl-Z of from[0, *end - from), where there is
// one, which ends the text; *text_ended tells whether there was.
inline void end_at_mark(char *from, char **end, bool *text_ended)
{
	char *mark = static_cast<char *>(memchr(from, end_of_file_mark, *end - from));
	*text_ended = mark != nullptr;
	if (mark != nullptr)
		*end = mark;
}

// The text of bytes[0, *end) ends at its first Ctrl-Z, if any: *end is
// moved there, and *text_ended tells whether it was. Gives the text's
// first carriage return, or its end. By the path's own search for both
// bytes at once where it has one (own_search), and past a return the
// library's for a Ctrl-Z; else by the library's for each, each once.
template <typename Path>
inline char *first_return(char *bytes, char **end, bool *text_ended)
{
	if constexpr (Path::own_search) {
		char *found = Path::find_dos_byte(bytes, *end);
		if (found != *end && *found == carriage_return) {
			end_at_mark(found, end, text_ended);
			return found;
		}
		*text_ended = found != *end;
		*end = found;
		return found;
	} else {
		end_at_mark(bytes, end, text_ended);
		char *found = static_cast<char *>(memchr(bytes, carriage_return, *end - bytes));
		return found != nullptr ? found : *end;
	}
}

// The DOS text of a run's bytes, in place: those before its first Ctrl-Z,
// which ends the text, without their carriage returns. Gives its end, and
// whether a Ctrl-Z ended it. Most word lists hold neither byte, which a
// search tells fast; a list of CR LF line ends is squeezed in a pass of
// its own, over a run that the cache still holds.
template <typename Path>
inline char *take_dos_text(char *bytes, char *end, bool *text_ended)
{
	char *found = first_return<Path>(bytes, &end, text_ended);
	if (found == end)
		return end;
	const char *in = found;
	Path::drop_returns(&found, &in, end);
	return squeeze_bytes(found, in, end);
}

// Where the run's last line begins: after its last line feed.
inline size_t last_line_start(const char *text, size_t length)
{
	while (length > 0 && text[length - 1] != line_feed)
		length--;
	return length;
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
		ends = scan_bits::place_cuts_to_run_end(feeds, n, held, run.limit);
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

// Takes the run's DOS text, and starts with its first block in hand. The
// scan takes the text's whole pieces: all of it at the end of the text;
// else its whole lines and the whole pieces of its last line, whose rest
// the next run goes on. The run begins at a piece boundary, so without a
// line feed so does that line.
template <typename Path>
inline void start_scan(piece_scan *scan, const piece_rule &rule, const text_run &run)
{
	scan->text = run.bytes;
	char *text_end = take_dos_text<Path>(run.bytes, run.bytes + run.length, &scan->text_ended);
	size_t length = text_end - run.bytes;
	scan->left_end = length;
	if (!scan->text_ended && !run.last) {
		size_t line = last_line_start(run.bytes, length);
		length = line + whole_pieces(length - line, rule.limit);
	}
	scan->length = length;
	scan->at = 0;
	scan->piece_start = 0;
	scan->ends = scan->bad_ends = 0;
	scan->cut_free = scan_bits::cut_free_feeds(rule.limit);
	scan->carry = 0;
	if (scan->length > 0)
		take_block<Path>(scan, rule);
}

// Takes the next block in hand. Gives false at the end of the run.
template <typename Path>
inline bool next_block(piece_scan *scan, const piece_rule &rule)
{
	if (scan->at >= scan->length)
		return false;
	scan->piece_start =
		piece_begin(scan->text + scan->at, scan->ends, scan->text + scan->piece_start) - scan->text;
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
	const char *block = scan->text + scan->at;
	size_t end = lowest_bit(scan->bad_ends);
	*piece = piece_begin(block, scan->ends & bits_below(end), scan->text + scan->piece_start);
	*length = block + end + 1 - *piece;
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
	*out = line_feed;
	return out + 1;
}

// Which blocks copy_block_pieces copies two bad pieces of unasked: those
// of four pieces or more, where the count of bad pieces after the first
// is hard to guess.
constexpr size_t least_many_pieces = 4;

// Copies the bad pieces with these ends of the block at `block`, one after
// another. A piece that may be there or not is copied all the same, and
// kept only if it is, which costs less than a branch that would often be
// guessed wrong: the first piece to end in the block, which began at
// piece_start, and in a block of many pieces the two bad ones after it.
// One that isn't there is a copy of nothing, and out stays.
template <typename Path, bool pieces_fit_block>
inline char *copy_block_pieces(char *out, const char *block, const char *piece_start,
                               uint64_t ends, uint64_t bad)
{
	if (bad == 0)
		return out;
	uint64_t first = ends & -ends;
	char *after_first = copy_piece<Path, pieces_fit_block>(out, piece_start,
	                                                       block + lowest_bit(ends) + 1 - piece_start);
	out = (bad & first) != 0 ? after_first : out;
	bad &= ~first;
	if (scan_bits::bit_count(ends) >= least_many_pieces) {
		for (int i = 0; i < 2; i++, bad &= bad - 1) {
			size_t there = -static_cast<size_t>(bad != 0);
			size_t end = scan_bits::lowest_bit_or_none(bad);
			const char *begin = piece_begin(block, ends & bits_below(end), piece_start);
			size_t length = (block + end + 1 - begin) & there;
			copy_piece<Path, pieces_fit_block>(out, begin, length);
			out += (length + 1) & there;
		}
	}
	for (; bad != 0; bad &= bad - 1) {
		size_t end = lowest_bit(bad);
		const char *begin = piece_begin(block, ends & bits_below(end), piece_start);
		out = copy_piece<Path, pieces_fit_block>(out, begin, block + end + 1 - begin);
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

constexpr scan_bits::expansion_table expansion = scan_bits::make_expansion_table();

// Writes block[0, 64) with a line feed after each end, eight bytes at a
// time, with SSSE3's shuffle, which both block paths have: the shuffle of
// each takes its bytes and, for a line feed, byte 8, which holds one.
inline void expand_block(char *out, const char *block, uint64_t ends)
{
	const __m128i line_feeds = _mm_set1_epi8(line_feed);
	for (size_t i = 0; i < scan_block; i += 8) {
		unsigned mask = (ends >> i) & 0xFF;
		__m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + i));
		__m128i places = _mm_loadu_si128(reinterpret_cast<const __m128i *>(expansion.places[mask]));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out),
		                 _mm_shuffle_epi8(_mm_unpacklo_epi64(bytes, line_feeds), places));
		out += 8 + scan_bits::bit_count(mask);
	}
}

// Whether expand_block_pieces copies the block of these ends.
inline bool block_is_expanded(uint64_t ends, uint64_t bad)
{
	using scan_bits::bit_count;
	return bit_count(bad) >= least_bad_expanded && bit_count(ends & ~bad) <= most_good_dropped
	       && bit_count(ends) <= most_ends_expanded;
}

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
	expand_block(out + before_block, block, bad);
	// Where the block's byte at `at` stands in the copy: after the part
	// of the first piece from before the block, and after a line feed for
	// each bad end before it.
	auto place_in_copy = [&](size_t at) {
		return out + before_block + at + scan_bits::bit_count(bad & bits_below(at));
	};
	char *end = place_in_copy(highest_bit(ends) + 1);
	for (uint64_t good = ends & ~bad; good != 0;) {
		size_t last = highest_bit(good);
		good &= ~(uint64_t{1} << last);
		// The good piece, as the block's first, begins at the copy's start.
		char *from = piece_begin(ends & bits_below(last), place_in_copy, out);
		char *after = place_in_copy(last + 1);
		Path::move_down(from, after);
		end -= after - from;
	}
	return end;
}

// Copies the bad pieces that end in the block, each with a line feed after
// it, in the path's own way where it has one: the part of the first piece
// from before the block, where it is bad, then the path's copy of the
// block's part. Else a block of many bad pieces and few good ones is
// expanded, and the bad pieces of any other copied one after another.
template <typename Path, bool pieces_fit_block>
inline char *copy_block(char *out, const char *block, const char *piece_start, uint64_t ends,
                        uint64_t bad)
{
	if constexpr (Path::own_block_copy) {
		if (bad == 0)
			return out;
		// Copied whether it is bad or not, and kept only where it is:
		// a branch on it would often be guessed wrong.
		size_t before_block = block - piece_start;
		size_t first_is_bad = -static_cast<size_t>((bad & ends & -ends) != 0);
		Path::template copy_before_block<pieces_fit_block>(out, piece_start, before_block);
		return Path::copy_block_part(out + (before_block & first_is_bad), block, ends, bad);
	} else {
		if (block_is_expanded(ends, bad))
			return expand_block_pieces<Path, pieces_fit_block>(out, block, piece_start, ends, bad);
		return copy_block_pieces<Path, pieces_fit_block>(out, block, piece_start, ends, bad);
	}
}

// Copies the bad pieces of the run to out, a block at a time, while the
// room left holds a block's copy; pieces_fit_block where no piece is
// longer than a block, as on wordlint's lists. The bulk of the scan keeps
// its state in local variables, which the compiler can keep in registers:
// no store of a copy can alias them.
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
	const char *last_out = out_end - copy_margin(run.limit);  // the last place for a block's copy
	while (block < run.end && out <= last_out) {
		const char *next = block + scan_block;
		// Pieces that fit a block leave no block without an end: the
		// compiler, told so, needs no branch here.
		if (pieces_fit_block && ends == 0)
			__builtin_unreachable();
		const char *next_start = piece_begin(block, ends, piece_start);
		uint64_t next_ends = 0, next_bad = 0;
		if (next < run.end)
			next_ends = find_ends<Path>(run, next, next_start, &carry, &next_bad);
		out = copy_block<Path, pieces_fit_block>(out, block, piece_start, ends, bad);
		block = next;
		piece_start = next_start;
		ends = next_ends;
		bad = next_bad;
	}
	scan->at = block - run.text;
	scan->piece_start = piece_start - run.text;
	scan->ends = ends;
	scan->bad_ends = bad;
	scan->carry = carry;
	return out;
}

template <typename Path>
inline char *copy_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	if (rule.limit <= scan_block)
		return copy_run_pieces<Path, true>(scan, rule, out, out_end);
	return copy_run_pieces<Path, false>(scan, rule, out, out_end);
}

}  // namespace

#endif
