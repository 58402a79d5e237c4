// The AVX2 path of the piece scan: a block's masks from two 32-byte
// compares. All of this file is built for processors with AVX2, BMI, BMI2
// and POPCNT, the scan's kernel included; the scan takes it only where
// scan_path_runs says the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

#include <immintrin.h>

#include "scan_kernel.h"

namespace {

struct avx2_path {
	static constexpr bool copies_whole_blocks = true;

	static void classify(const char *block, unsigned char first, unsigned char last,
	                     uint64_t *line_feeds, uint64_t *outside)
	{
		// The compares are signed: moving the range to start at -128
		// turns the unsigned range test into one signed compare.
		const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80 - first));
		const __m256i bound = _mm256_set1_epi8(static_cast<char>(0x80 + (last - first)));
		const __m256i line_feed = _mm256_set1_epi8('\n');
		uint64_t feeds = 0, out = 0;
		for (size_t i = 0; i < scan_block; i += 32) {
			__m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + i));
			__m256i feed = _mm256_cmpeq_epi8(bytes, line_feed);
			__m256i beyond = _mm256_cmpgt_epi8(_mm256_add_epi8(bytes, shift), bound);
			feeds |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(feed))} << i;
			out |= uint64_t{static_cast<uint32_t>(
			           _mm256_movemask_epi8(_mm256_andnot_si256(feed, beyond)))}
			       << i;
		}
		*line_feeds = feeds;
		*outside = out;
	}
};

}  // namespace

const scan_kernel avx2_scan_kernel = kernel_of<avx2_path>;

#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
