// The AVX2 path of the piece scan: a block's masks from two 32-byte
// compares, and carriage returns dropped 32 bytes at a time. All of this
// file is built for processors with AVX2, BMI, BMI2 and POPCNT, the
// scan's kernel included; the scan takes it only where scan_path_runs says
// the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
// The scan's interfaces come first, so that only this file's own code is
// built for AVX2.
#include <string.h>

#include "pieces.h"
#include "scan_paths.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

#include <immintrin.h>

#define SCAN_BITS_BMI 1
#define SCAN_BITS_BMI2 1
#include "block_scan.h"

namespace {

constexpr scan_bits::squeeze_table squeeze = scan_bits::make_squeeze_table();

struct avx2_path {
	// The search and the copies of block_scan.h's own.
	static constexpr bool own_search = false;
	static constexpr bool own_block_copy = false;

	// 32 bytes at a time, with no branch on what they hold: most blocks of
	// DOS text hold a carriage return. The shuffle works on each half of
	// the register on its own: four groups of eight bytes, each put in
	// place with one store. A store never passes the bytes just read, so
	// it never hits unread text.
	static void drop_returns(char **out, const char **in, const char *end)
	{
		const __m256i returns = _mm256_set1_epi8(carriage_return);
		const __m256i high_halves = _mm256_set_epi64x(0x0808080808080808, 0, 0x0808080808080808, 0);
		char *to = *out;
		const char *from = *in;
		for (; end - from >= 32; from += 32) {
			__m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
			uint32_t found = _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, returns));
			unsigned group[4] = {found & 0xFF, found >> 8 & 0xFF, found >> 16 & 0xFF, found >> 24};
			__m256i places = _mm256_set_epi64x(squeeze.places[group[3]], squeeze.places[group[2]],
			                                   squeeze.places[group[1]], squeeze.places[group[0]]);
			bytes = _mm256_shuffle_epi8(bytes, _mm256_add_epi8(places, high_halves));
			__m128i halves[2] = {_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)};
			for (int half = 0; half < 2; half++) {
				_mm_storel_epi64(reinterpret_cast<__m128i *>(to), halves[half]);
				to += squeeze.kept[group[2 * half]];
				_mm_storel_epi64(reinterpret_cast<__m128i *>(to),
				                 _mm_unpackhi_epi64(halves[half], halves[half]));
				to += squeeze.kept[group[2 * half + 1]];
			}
		}
		*out = to;
		*in = from;
	}

	static void copy_half_block(char *out, const char *in)
	{
		_mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
		                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in)));
	}

	// Copies in[0, move_length) down to out, below in: reads it all
	// before it writes.
	static void move_down(char *out, const char *in)
	{
		static_assert(move_length == 96, "a move is three loads");
		__m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
		__m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32));
		__m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 64));
		_mm256_storeu_si256(reinterpret_cast<__m256i *>(out), first);
		_mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), second);
		_mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 64), third);
	}

	// The compares are signed: moving the range to start at -128 turns
	// the unsigned range test into one signed compare.
	static uint64_t half_masks(const char *half, unsigned char first, unsigned char last,
	                           uint64_t *outside)
	{
		const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80 - first));
		const __m256i bound = _mm256_set1_epi8(static_cast<char>(0x80 + (last - first)));
		__m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(half));
		__m256i feed = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(line_feed));
		__m256i beyond = _mm256_cmpgt_epi8(_mm256_add_epi8(bytes, shift), bound);
		*outside = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(feed, beyond)));
		return static_cast<uint32_t>(_mm256_movemask_epi8(feed));
	}

	static void classify(const char *block, unsigned char first, unsigned char last,
	                     uint64_t *line_feeds, uint64_t *outside)
	{
		uint64_t low_out, high_out;
		uint64_t low = half_masks(block, first, last, &low_out);
		uint64_t high = half_masks(block + 32, first, last, &high_out);
		*line_feeds = low | high << 32;
		*outside = low_out | high_out << 32;
	}
};

}  // namespace

// The path's functions (scan_paths.h): the block scan's, with this file's
// instructions.
void start_avx2_scan(piece_scan *scan, const piece_rule &rule, const text_run &run)
{
	start_scan<avx2_path>(scan, rule, run);
}

bool next_avx2_piece(piece_scan *scan, const piece_rule &rule, const char **piece, size_t *length)
{
	return next_piece<avx2_path>(scan, rule, piece, length);
}

char *copy_avx2_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	return copy_pieces<avx2_path>(scan, rule, out, out_end);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
