// Finding the pieces of a run that hold a byte outside a range.
//
// The run is read in blocks of 64 bytes, each turned into two bit masks:
// its line feeds and its bytes outside the range. Only the bits of the
// outside bytes are visited; the line feeds around one give the piece it
// lies in. With SSE2 a run of good words thus costs a few instructions a
// block, and nothing is done byte by byte.
#include "dostext.h"

#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

static_assert(scan_block == 64, "a block's masks are 64 bits wide");

// The bits below bit n.
uint64_t bits_below(size_t n)
{
	return n >= scan_block ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// Marks the line feeds of block[0, 64) and, unless outside is null, its
// bytes outside [first, last] other than line feeds.
void classify_block(const char *block, unsigned char first, unsigned char last,
                    uint64_t *line_feeds, uint64_t *outside)
{
	uint64_t feeds = 0, out = 0;
#ifdef __SSE2__
	// SSE2 compares signed bytes: moving the range to start at -128 turns
	// the unsigned range test into one signed compare.
	const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - first));
	const __m128i bound = _mm_set1_epi8(static_cast<char>(0x80 + (last - first)));
	const __m128i line_feed = _mm_set1_epi8('\n');
	for (size_t i = 0; i < scan_block; i += 16) {
		__m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + i));
		__m128i feed = _mm_cmpeq_epi8(bytes, line_feed);
		__m128i beyond = _mm_cmpgt_epi8(_mm_add_epi8(bytes, shift), bound);
		feeds |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(feed))} << i;
		if (outside != nullptr)
			out |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_andnot_si128(feed, beyond)))} << i;
	}
#else
	for (size_t i = 0; i < scan_block; i++) {
		unsigned char c = block[i];
		feeds |= uint64_t{c == '\n'} << i;
		out |= uint64_t{c != '\n' && (c < first || c > last)} << i;
	}
#endif
	*line_feeds = feeds;
	if (outside != nullptr)
		*outside = out;
}

// The bit counts of a mask that isn't 0. A 32-bit target counts each half
// on its own, as it would call a helper for a 64-bit count.
constexpr bool wide_registers = sizeof(size_t) >= sizeof(uint64_t);

size_t lowest_bit(uint64_t bits)
{
	if constexpr (wide_registers)
		return __builtin_ctzll(bits);
	uint32_t low = static_cast<uint32_t>(bits);
	return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(bits >> 32));
}

size_t highest_bit(uint64_t bits)
{
	if constexpr (wide_registers)
		return 63 - __builtin_clzll(bits);
	uint32_t high = static_cast<uint32_t>(bits >> 32);
	return high != 0 ? 63 - __builtin_clz(high) : 31 - __builtin_clz(static_cast<uint32_t>(bits));
}

// Turns the block at scan->block into its masks: only the bytes of the run
// count, and outside bytes of a piece already handed out don't count again.
void load_block(piece_scan *scan)
{
	classify_block(scan->text + scan->block, scan->first, scan->last, &scan->line_feeds,
	               &scan->outside);
	uint64_t in_run = bits_below(scan->length - scan->block);
	size_t done = scan->resume > scan->block ? scan->resume - scan->block : 0;
	scan->line_feeds &= in_run;
	scan->outside &= in_run & ~bits_below(done);
}

// Takes the next block in hand, after noting where the last line of the
// one before began. Gives false at the end of the run.
bool next_block(piece_scan *scan)
{
	if (scan->line_feeds != 0)
		scan->line_start = scan->block + highest_bit(scan->line_feeds) + 1;
	scan->block += scan_block;
	if (scan->block >= scan->length)
		return false;
	load_block(scan);
	return true;
}

}  // namespace

void start_piece_scan(piece_scan *scan, const char *run, size_t length, size_t limit,
                      unsigned char first, unsigned char last)
{
	*scan = piece_scan{};
	scan->text = run;
	scan->length = length;
	scan->limit = limit;
	scan->first = first;
	scan->last = last;
	if (length > 0)
		load_block(scan);
}

bool next_piece_outside(piece_scan *scan, const char **piece, size_t *length)
{
	while (scan->outside == 0) {
		if (!next_block(scan))
			return false;
	}
	uint64_t first_outside = scan->outside & -scan->outside;
	size_t at = scan->block + lowest_bit(first_outside);

	// The run starts at a piece boundary, so its pieces are cut at every
	// limit bytes from the start of their line, or from the run's start.
	uint64_t feeds_before = scan->line_feeds & (first_outside - 1);
	size_t line = feeds_before != 0 ? scan->block + highest_bit(feeds_before) + 1
	                                : scan->line_start;
	size_t begin = line;
	if (at - line >= scan->limit)  // rare: a long line, cut into pieces
		begin += (at - line) / scan->limit * scan->limit;
	size_t stop = begin + scan->limit < scan->length ? begin + scan->limit : scan->length;

	// The piece ends after the first line feed from the outside byte on,
	// or at stop. Mostly that is in this block; else, for a limit below
	// 64, in the next.
	uint64_t feeds_after = scan->line_feeds & -first_outside;
	size_t next = scan->block + scan_block;
	size_t end = stop;
	if (feeds_after != 0) {
		end = scan->block + lowest_bit(feeds_after) + 1;
	} else if (next < stop) {
		uint64_t feeds_next;
		classify_block(scan->text + next, 0, 0, &feeds_next, nullptr);
		if (feeds_next != 0) {
			end = next + lowest_bit(feeds_next) + 1;
		} else if (next + scan_block < stop) {
			const char *from = scan->text + next + scan_block;
			const void *found = memchr(from, '\n', stop - (next + scan_block));
			if (found != nullptr)
				end = static_cast<const char *>(found) + 1 - scan->text;
		}
	}
	if (end > stop)
		end = stop;
	scan->outside &= ~bits_below(end - scan->block);
	*piece = scan->text + begin;
	*length = end - begin;
	scan->resume = end;
	return true;
}
