// Finding the pieces of a run that hold a byte outside a range: the
// portable path, byte by byte; the SSE2 classification of a block; and the
// choice of path.
//
// The portable path takes a piece at a time: the fewest instructions
// where no SIMD is at hand, as on DOS. A SIMD path turns each block of 64
// bytes into two masks, its line feeds and its bytes outside the range;
// from them scan_bits.h finds the ends of its bad pieces, with no step per
// piece. Only the bad pieces are visited, and a run of good words costs a
// few instructions a block.
#include "dostext.h"

#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "scan_kernel.h"

namespace {

// Where the piece that begins at begin ends, and whether it holds an
// outside byte.
size_t end_of_piece(const piece_scan *scan, size_t begin, bool *bad)
{
	size_t stop = scan->length - begin > scan->limit ? begin + scan->limit : scan->length;
	bool outside = false;
	for (size_t at = begin; at < stop; at++) {
		unsigned char c = scan->text[at];
		if (c == '\n') {
			stop = at + 1;
			break;
		}
		outside |= c < scan->first || c > scan->last;
	}
	*bad = outside;
	return stop;
}

// The next bad piece, [*begin, scan->block).
bool next_bad_piece(piece_scan *scan, size_t *begin)
{
	while (scan->block < scan->length) {
		bool bad;
		*begin = scan->block;
		scan->block = end_of_piece(scan, *begin, &bad);
		if (bad)
			return true;
	}
	return false;
}

void start_portable(piece_scan *)
{
}

bool next_portable_piece(piece_scan *scan, const char **piece, size_t *length)
{
	size_t begin;
	if (!next_bad_piece(scan, &begin))
		return false;
	*piece = scan->text + begin;
	*length = scan->block - begin;
	return true;
}

char *copy_portable_pieces(piece_scan *scan, char *out, char *out_end)
{
	size_t begin;
	while (static_cast<size_t>(out_end - out) >= block_output_room(scan->limit) &&
	       next_bad_piece(scan, &begin)) {
		size_t length = scan->block - begin;
		memcpy(out, scan->text + begin, length);
		out[length] = '\n';
		out += length + 1;
	}
	return out;
}

constexpr scan_kernel portable_kernel{start_portable, next_portable_piece, copy_portable_pieces};

#ifdef __SSE2__
static_assert(scan_block == scan_bits::block_bits, "a block's masks are 64 bits wide");

struct sse2_path {
	// Blocks of many pieces are copied one piece at a time: their own
	// copies take AVX2's shuffles and BMI2's bit gathering.
	static constexpr bool copies_many_pieces = false;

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
		return &portable_kernel;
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
	scan->text = run;
	scan->length = length;
	scan->limit = limit;
	scan->block = 0;
	scan->first = first;
	scan->last = last;
	scan->path = path;
	kernel_for(path)->start(scan);
}

bool next_piece_outside(piece_scan *scan, const char **piece, size_t *length)
{
	return kernel_for(scan->path)->next_piece(scan, piece, length);
}

char *copy_pieces_outside(piece_scan *scan, char *out, char *out_end)
{
	return kernel_for(scan->path)->copy_pieces(scan, out, out_end);
}

bool scan_finished(const piece_scan *scan)
{
	return scan->block >= scan->length;
}
