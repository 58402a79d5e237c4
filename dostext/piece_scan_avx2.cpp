// The AVX2 path of the piece scan: a block's masks from two 32-byte
// compares. All of this file is built for processors with AVX2, BMI, BMI2
// and POPCNT, the scan's kernel included; the scan takes it only where
// scan_path_runs says the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
// The reader's interface comes first, so that only this file's own code is
// built for AVX2.
#include <string.h>

#include "dostext.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

#include <immintrin.h>

#define SCAN_BITS_BMI2 1
#include "block_scan.h"

namespace {

constexpr scan_bits::expansion_table expansion = scan_bits::make_expansion_table();

struct avx2_path {
	static constexpr bool copies_many_pieces = true;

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

	// Writes block[0, 64) with a line feed after each end, eight bytes at
	// a time: the shuffle of each takes its bytes and, for a line feed,
	// byte 8, which holds one.
	static void expand_block(char *out, const char *block, uint64_t ends)
	{
		const __m128i line_feeds = _mm_set1_epi8('\n');
		for (size_t i = 0; i < scan_block; i += 8) {
			unsigned mask = (ends >> i) & 0xFF;
			__m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + i));
			__m128i places = _mm_loadu_si128(reinterpret_cast<const __m128i *>(expansion.places[mask]));
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out),
			                 _mm_shuffle_epi8(_mm_unpacklo_epi64(bytes, line_feeds), places));
			out += 8 + scan_bits::bit_count(mask);
		}
	}

	// The compares are signed: moving the range to start at -128 turns
	// the unsigned range test into one signed compare.
	static uint64_t half_masks(const char *half, unsigned char first, unsigned char last,
	                           uint64_t *outside)
	{
		const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80 - first));
		const __m256i bound = _mm256_set1_epi8(static_cast<char>(0x80 + (last - first)));
		__m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(half));
		__m256i feed = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'));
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

const scan_kernel avx2_scan_kernel = kernel_of<avx2_path>;

#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
