// The bit arithmetic of the block paths of the piece scan, on the masks of
// one block of 64 bytes: bit i stands for byte i of the block.
//
// Both block paths share it; they differ in how they classify a block's
// bytes into masks and how they copy a block (block_scan.h asks each for
// that). The block paths run on x86-64 alone, so this is x86-64 code; the
// AVX2 path's source file is built for BMI and BMI2 too, which the
// branches below take where they are at hand. All of it has internal
// linkage, so that no path's code ends up in another's. A source file
// built for BMI or BMI2 by a pragma, which the compiler's own macros don't
// tell, defines SCAN_BITS_BMI or SCAN_BITS_BMI2 before it includes this.
#ifndef SCAN_BITS_H
#define SCAN_BITS_H

#include <stddef.h>
#include <stdint.h>

#include <x86intrin.h>  // add with carry, and bzhi and tzcnt where BMI is at hand

#include "pieces.h"

namespace scan_bits {
namespace {

static_assert(scan_block == 64, "a block's masks are 64 bits wide");

// The bits below bit n, for n under 256: all of them from 64 on (bzhi
// reads the low byte of n alone).
inline uint64_t bits_below(size_t n)
{
#if defined(__BMI2__) || defined(SCAN_BITS_BMI2)
	return _bzhi_u64(~uint64_t{0}, n);
#else
	return n >= scan_block ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
#endif
}

// The positions of the lowest and the highest set bit of a mask that
// isn't 0, and the number of its set bits.
inline size_t lowest_bit(uint64_t bits)
{
	return static_cast<unsigned>(__builtin_ctzll(bits));
}

inline size_t highest_bit(uint64_t bits)
{
	return static_cast<unsigned>(__builtin_clzll(bits)) ^ 63u;  // 63 - count, as one bsr
}

// lowest_bit, and scan_block for a mask that is 0: one tzcnt where the
// processor has BMI.
inline size_t lowest_bit_or_none(uint64_t bits)
{
#if defined(__BMI__) || defined(SCAN_BITS_BMI)
	return _tzcnt_u64(bits);
#else
	return bits != 0 ? lowest_bit(bits) : scan_block;
#endif
}

inline size_t bit_count(uint64_t bits)
{
	return __builtin_popcountll(bits);
}

// The piece ends of a whole block that rule out a cut in it but in its
// first piece: an end at m in [64 - limit, limit] leaves no two ends more
// than limit bytes apart (ends at i < j with j - i > limit have
// i < 64 - limit and j > limit, so m would lie between them) and fewer
// than limit bytes after the last end. Empty for a limit below 32; for
// one of 64 or more, any end does.
inline uint64_t cut_free_feeds(size_t limit)
{
	if (limit < scan_block / 2)
		return 0;
	if (limit >= scan_block)
		return ~uint64_t{0};
	return bits_below(limit + 1) & ~bits_below(scan_block - limit);
}

// The line feeds of a whole block, and the cut of the piece in progress if
// it reaches limit bytes in the block before a feed: mostly all the piece
// ends of the block. The piece holds `held` bytes from before the block,
// fewer than limit, so it reaches limit bytes at byte limit - 1 - held,
// which for a long limit lies past the block: no cut then. The cut stands
// only where it falls below the first feed, which the bits below that
// feed tell (all of them where there is none), with no branch: on long
// lines one on whether a feed comes first would often be guessed wrong.
inline uint64_t feeds_and_first_cut(uint64_t feeds, size_t held, size_t limit)
{
	size_t reach = limit - 1 - held;
	uint64_t cut = reach < scan_block ? uint64_t{1} << reach : 0;
	uint64_t before_first_feed = ~feeds & (feeds - 1);
	return feeds | (cut & before_first_feed);
}

// The piece ends of a block of n bytes with these line feeds: each feed,
// and the last byte of every piece that reaches limit bytes before one.
// held: the bytes that the piece in progress holds from before the block,
// fewer than limit.
inline uint64_t place_cuts(uint64_t feeds, size_t n, size_t held, size_t limit)
{
	uint64_t ends = feeds;
	for (size_t at = 0; at < n; held = 0) {
		size_t cut = at + (limit - held) - 1;  // where the piece reaches limit bytes
		uint64_t ahead = feeds & ~bits_below(at);
		if (ahead != 0 && lowest_bit(ahead) <= cut) {
			at = lowest_bit(ahead) + 1;
		} else if (cut < n) {
			ends |= uint64_t{1} << cut;
			at = cut + 1;
		} else {
			break;
		}
	}
	return ends;
}

// The piece ends of a run's last block, of n bytes: its line feeds, the
// cuts placed from them, and its last byte, where the run's last piece
// ends: a run holds whole pieces.
inline uint64_t place_cuts_to_run_end(uint64_t feeds, size_t n, size_t held, size_t limit)
{
	return place_cuts(feeds, n, held, limit) | uint64_t{1} << (n - 1);
}

// The ends of the pieces that hold an outside byte, given the piece ends
// and the outside bytes of a block (a piece end is a line feed, which is
// never outside, or a cut, which may be).
//
// In ~ends each piece is a run of ones up to a zero at its end. Adding an
// outside byte inside the run makes a carry that ripples up the run to
// its end, where it stops and leaves a one: more outside bytes in the
// same run only shorten the ripple. A piece that goes on into the next
// block passes its carry on through `carry` (0 or 1), which comes in at
// bit 0 of the next block's sum. An outside byte at a piece end makes no
// carry; it is added back as itself.
inline uint64_t bad_piece_ends(uint64_t ends, uint64_t outside, unsigned char *carry)
{
	uint64_t inside = ~ends;
	unsigned long long sum;
	*carry = _addcarry_u64(*carry, inside, outside & inside, &sum);
	return (sum & ends) | (outside & ends);
}

// For each mask of piece ends in eight bytes, the byte shuffle that puts
// a line feed after each end: it takes byte i for each i, and byte 8,
// where the caller keeps a line feed, after each i whose bit is set. The
// result is 8 bytes and one for each end: the inverse of dropping bytes.
struct expansion_table {
	unsigned char places[256][16];
};

constexpr expansion_table make_expansion_table()
{
	constexpr unsigned char line_feed_place = 8;
	expansion_table table{};
	for (unsigned mask = 0; mask < 256; mask++) {
		unsigned at = 0;
		for (unsigned byte = 0; byte < 8; byte++) {
			table.places[mask][at++] = byte;
			if (mask & 1u << byte)
				table.places[mask][at++] = line_feed_place;
		}
		while (at < 16)
			table.places[mask][at++] = line_feed_place;
	}
	return table;
}

// For each mask of eight bytes, the byte shuffle that keeps the bytes the
// mask leaves out and puts them first, one place a byte, and their count:
// how the block paths drop carriage returns, eight bytes at a time.
struct squeeze_table {
	uint64_t places[256];
	unsigned char kept[256];
};

constexpr squeeze_table make_squeeze_table()
{
	squeeze_table table{};
	for (unsigned mask = 0; mask < 256; mask++) {
		unsigned kept = 0;
		for (unsigned byte = 0; byte < 8; byte++) {
			if ((mask & 1u << byte) == 0)
				table.places[mask] |= uint64_t{byte} << 8 * kept++;
		}
		table.kept[mask] = kept;
	}
	return table;
}

}  // namespace
}  // namespace scan_bits

#endif
