// The bit arithmetic of the piece scan, on the masks of one block of 64
// bytes: bit i stands for byte i of the block.
//
// Every path of the scan shares it; only the classification of a block's
// bytes into masks differs from one processor to the next.
#ifndef SCAN_BITS_H
#define SCAN_BITS_H

#include <stddef.h>
#include <stdint.h>

namespace scan_bits {

constexpr size_t block_bits = 64;

// The bits below bit n.
inline uint64_t bits_below(size_t n)
{
	return n >= block_bits ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// The bit counts of a mask that isn't 0. A 32-bit target counts each half
// on its own, as it would call a helper for a 64-bit count.
constexpr bool wide_registers = sizeof(size_t) >= sizeof(uint64_t);

inline size_t lowest_bit(uint64_t bits)
{
	if constexpr (wide_registers)
		return __builtin_ctzll(bits);
	uint32_t low = static_cast<uint32_t>(bits);
	return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(bits >> 32));
}

inline size_t highest_bit(uint64_t bits)
{
	if constexpr (wide_registers)
		return 63 - __builtin_clzll(bits);
	uint32_t high = static_cast<uint32_t>(bits >> 32);
	return high != 0 ? 63 - __builtin_clz(high) : 31 - __builtin_clz(static_cast<uint32_t>(bits));
}

// Line feeds far enough apart to leave a piece of limit bytes between
// them, in a block: feeds at i < j with j - i > limit, so i <= 62 - limit
// and j >= limit + 1. For a limit of 32 or more, a line feed anywhere in
// [63 - limit, limit] rules that out. Gives that range, or 0 when no such
// test holds: for a limit below 32, where it is empty, and for one of 63
// or more, where no two feeds of a block are that far apart.
inline uint64_t middle_feeds(size_t limit)
{
	if (limit < 32 || limit >= block_bits - 1)
		return 0;
	return bits_below(limit + 1) & ~bits_below(block_bits - 1 - limit);
}

// Whether the line feeds of a block are all its piece ends, so that no
// piece in it is cut at limit bytes: the piece in progress, which holds
// `held` bytes from before the block, ends at the first feed; no piece
// between two feeds is longer than limit; and the text after the last
// feed, of the block's n bytes, is shorter than limit. A cheap test, and
// a safe one: it may say no where a closer look would say yes.
inline bool feeds_end_every_piece(uint64_t feeds, size_t n, size_t held, size_t limit,
                                  uint64_t middle)
{
	if (feeds == 0)
		return held + n < limit;
	bool no_long_gap = limit >= block_bits - 1 || (feeds & middle) != 0;
	return no_long_gap && held + lowest_bit(feeds) < limit
	       && n - 1 - highest_bit(feeds) < limit;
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
inline uint64_t bad_piece_ends(uint64_t ends, uint64_t outside, unsigned *carry)
{
	uint64_t inside = ~ends;
	uint64_t sum;
	bool out = __builtin_add_overflow(inside, outside & inside, &sum);
	out |= __builtin_add_overflow(sum, uint64_t{*carry}, &sum);
	*carry = out;
	return (sum & ends) | (outside & ends);
}

}  // namespace scan_bits

#endif
