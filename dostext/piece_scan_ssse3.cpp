// The SSSE3 path of the piece scan, for the x86-64 processors without
// AVX2: a block's masks from four 16-byte compares of SSE2, which every
// x86-64 has, and carriage returns dropped with SSSE3's byte shuffle. All
// of this file is built for SSSE3 and POPCNT, which the copies of blocks
// of many pieces count with; the scan takes it only where scan_path_runs
// says the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
// The scan's interfaces come first, so that only this file's own code is
// built for SSSE3 and POPCNT.
#include <string.h>

#include "pieces.h"
#include "scan_paths.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3,popcnt"))), apply_to = function)
#else
#pragma GCC target("ssse3,popcnt")
#endif

#include <immintrin.h>

#include "block_scan.h"

namespace {

constexpr scan_bits::squeeze_table squeeze = scan_bits::make_squeeze_table();

struct ssse3_path {
	// The search and the copies of block_scan.h's own.
	static constexpr bool own_search = false;
	static constexpr bool own_block_copy = false;

	// Sixteen bytes at a time, with no branch on what they hold: most
	// blocks of DOS text hold a carriage return. A store never passes the
	// bytes just read, so it never hits unread text.
	static void drop_returns(char **out, const char **in, const char *end)
	{
		const __m128i returns = _mm_set1_epi8(carriage_return);
		const __m128i high_half = _mm_set_epi64x(0x0808080808080808, 0);
		char *to = *out;
		const char *from = *in;
		for (; end - from >= 16; from += 16) {
			__m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
			unsigned found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns));
			unsigned low = found & 0xFF, high = found >> 8;
			__m128i places = _mm_set_epi64x(squeeze.places[high], squeeze.places[low]);
			bytes = _mm_shuffle_epi8(bytes, _mm_add_epi8(places, high_half));
			_mm_storel_epi64(reinterpret_cast<__m128i *>(to), bytes);
			to += squeeze.kept[low];
			_mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_unpackhi_epi64(bytes, bytes));
			to += squeeze.kept[high];
		}
		*out = to;
		*in = from;
	}

	static void copy_half_block(char *out, const char *in)
	{
		__m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
		__m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out), first);
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), second);
	}

	// Copies in[0, move_length) down to out, below in: reads it all
	// before it writes.
	static void move_down(char *out, const char *in)
	{
		__m128i bytes[move_length / 16];
		for (size_t i = 0; i < move_length / 16; i++)
			bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * i));
		for (size_t i = 0; i < move_length / 16; i++)
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * i), bytes[i]);
	}

	static void classify(const char *block, unsigned char first, unsigned char last,
	                     uint64_t *line_feeds, uint64_t *outside)
	{
		// SSE2 compares signed bytes: moving the range to start at -128
		// turns the unsigned range test into one signed compare.
		const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - first));
		const __m128i bound = _mm_set1_epi8(static_cast<char>(0x80 + (last - first)));
		const __m128i feed_bytes = _mm_set1_epi8(line_feed);
		uint64_t feeds = 0, out = 0;
		for (size_t i = 0; i < scan_block; i += 16) {
			__m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + i));
			__m128i feed = _mm_cmpeq_epi8(bytes, feed_bytes);
			__m128i beyond = _mm_cmpgt_epi8(_mm_add_epi8(bytes, shift), bound);
			feeds |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(feed))} << i;
			out |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_andnot_si128(feed, beyond)))}
			       << i;
		}
		*line_feeds = feeds;
		*outside = out;
	}
};

}  // namespace

// The path's functions (scan_paths.h): the block scan's, with this file's
// instructions.
void start_ssse3_scan(piece_scan *scan, const piece_rule &rule, const text_run &run)
{
	start_scan<ssse3_path>(scan, rule, run);
}

bool next_ssse3_piece(piece_scan *scan, const piece_rule &rule, const char **piece, size_t *length)
{
	return next_piece<ssse3_path>(scan, rule, piece, length);
}

char *copy_ssse3_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	return copy_pieces<ssse3_path>(scan, rule, out, out_end);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
