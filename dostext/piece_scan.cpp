// Finding the pieces of a run that hold a byte outside a range: the
// portable and the SSE2 classification of a block, and the choice of path.
//
// A block's two masks are its line feeds and its bytes outside the range;
// from them scan_bits.h finds the ends of its bad pieces, with no step per
// piece. Only the bad pieces are visited, and a run of good words costs a
// few instructions a block.
#include "dostext.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "scan_kernel.h"

namespace {

static_assert(scan_block == scan_bits::block_bits, "a block's masks are 64 bits wide");

// Byte by byte, with no instruction that a 386 lacks.
struct portable_path {
	static constexpr bool copies_whole_blocks = false;
	static constexpr bool expands_blocks = false;

	static void classify(const char *block, unsigned char first, unsigned char last,
	                     uint64_t *line_feeds, uint64_t *outside)
	{
		uint64_t feeds = 0, out = 0;
		for (size_t i = 0; i < scan_block; i++) {
			unsigned char c = block[i];
			feeds |= uint64_t{c == '\n'} << i;
			out |= uint64_t{c != '\n' && (c < first || c > last)} << i;
		}
		*line_feeds = feeds;
		*outside = out;
	}
};

#ifdef __SSE2__
struct sse2_path {
	static constexpr bool copies_whole_blocks = true;
	static constexpr bool expands_blocks = false;

	static void copy_half_block(char *out, const char *in)
	{
		for (size_t i = 0; i < scan_block / 2; i += 16)
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
			                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i)));
	}

	static void classify(const char *block, unsigned char first, unsigned char last,
	                     uint64_t *line_feeds, uint64_t *outside)
	{
		// SSE2 compares signed bytes: moving the range to start at -128
		// turns the unsigned range test into one signed compare.
		const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - first));
		const __m128i bound = _mm_set1_epi8(static_cast<char>(0x80 + (last - first)));
		const __m128i line_feed = _mm_set1_epi8('\n');
		uint64_t feeds = 0, out = 0;
		for (size_t i = 0; i < scan_block; i += 16) {
			__m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + i));
			__m128i feed = _mm_cmpeq_epi8(bytes, line_feed);
			__m128i beyond = _mm_cmpgt_epi8(_mm_add_epi8(bytes, shift), bound);
			feeds |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(feed))} << i;
			out |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_andnot_si128(feed, beyond)))}
			       << i;
		}
		*line_feeds = feeds;
		*outside = out;
	}
};
#endif

const scan_kernel *kernel_for(scan_path path)
{
	static constexpr const scan_kernel *portable = &kernel_of<portable_path>;
	switch (path) {
#ifdef __SSE2__
	case scan_path::sse2:
		return &kernel_of<sse2_path>;
#endif
#ifdef SCAN_PATH_AVX2
	case scan_path::avx2:
		return &avx2_scan_kernel;
#endif
	default:
		return portable;
	}
}

}  // namespace

bool scan_path_runs(scan_path path)
{
	switch (path) {
	case scan_path::portable:
		return true;
	case scan_path::sse2:
#ifdef __SSE2__
		return true;
#else
		return false;
#endif
	case scan_path::avx2:
#ifdef SCAN_PATH_AVX2
		return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
		       && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
		return false;
#endif
	}
	return false;
}

scan_path fastest_scan_path()
{
	if (scan_path_runs(scan_path::avx2))
		return scan_path::avx2;
	if (scan_path_runs(scan_path::sse2))
		return scan_path::sse2;
	return scan_path::portable;
}

void start_piece_scan(piece_scan *scan, const char *run, size_t length, size_t limit,
                      unsigned char first, unsigned char last, scan_path path)
{
	*scan = piece_scan{};
	scan->text = run;
	scan->length = length;
	scan->limit = limit;
	scan->cut_free = scan_bits::cut_free_feeds(limit);
	scan->first = first;
	scan->last = last;
	scan->path = path;
	if (length > 0)
		kernel_for(path)->take_block(scan);
}

bool next_piece_outside(piece_scan *scan, const char **piece, size_t *length)
{
	while (scan->bad_ends == 0) {
		if (!kernel_for(scan->path)->next_block(scan))
			return false;
	}
	size_t end = lowest_bit(scan->bad_ends);
	size_t begin = piece_begin(scan, end);
	*piece = scan->text + begin;
	*length = scan->block + end + 1 - begin;
	scan->bad_ends &= scan->bad_ends - 1;
	return true;
}

char *copy_pieces_outside(piece_scan *scan, char *out, char *out_end)
{
	return kernel_for(scan->path)->copy_pieces(scan, out, out_end);
}

bool scan_finished(const piece_scan *scan)
{
	return scan->block >= scan->length;
}
