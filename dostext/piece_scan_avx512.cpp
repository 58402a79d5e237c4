// The AVX-512 path of the piece scan: a block's masks from one 64-byte
// compare each; Ctrl-Z and carriage returns sought in one pass, and
// carriage returns dropped 64 bytes at a time, by a compress; and the bad
// pieces of a block copied in one go, each half of it spread out with a
// line feed after every byte and compressed to the bytes of the bad pieces
// and the line feeds after their ends. All of this file is built for
// processors with AVX-512 F, BW, VBMI and VBMI2, BMI, BMI2 and POPCNT, the
// scan's kernel included; the scan takes it only where scan_path_runs says
// the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
// The scan's interfaces come first, so that only this file's own code is
// built for AVX-512.
#include <string.h>

#include "pieces.h"
#include "scan_paths.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")
#endif

#include <immintrin.h>

#define SCAN_BITS_BMI 1
#define SCAN_BITS_BMI2 1
#include "block_scan.h"

namespace {

// The bytes of a compress, merged into a fresh zero: the zeroing form
// waits on its register's old value on some processors. The compiler,
// which would make the one of the other, is not told that it is zero.
inline __m512i compressed(uint64_t kept, __m512i bytes)
{
	__m512i zero = _mm512_setzero_si512();
	asm("" : "+v"(zero));
	return _mm512_mask_compress_epi8(zero, kept, bytes);
}

// Where a permute of two tables spreads a half block out: byte i of the
// half, from the first table, at 2i, and byte i from the second after it.
// A half of the text is spread with line feeds so, and a half of the
// masks of the bytes to keep with the bad ends, each a byte of ones.
struct spread_table {
	unsigned char places[2][scan_block];
};

constexpr spread_table make_spread_table()
{
	spread_table table{};
	for (unsigned half = 0; half < 2; half++) {
		for (unsigned i = 0; i < scan_block; i++) {
			unsigned of_second = i % 2 == 0 ? 0 : scan_block;
			table.places[half][i] = of_second + half * scan_block / 2 + i / 2;
		}
	}
	return table;
}

alignas(64) constexpr spread_table spread = make_spread_table();

struct avx512_path {
	static constexpr bool own_search = true;
	static constexpr bool own_block_copy = true;

	// Four blocks a turn, each from two compares, until a turn finds
	// either byte, as most runs hold neither; then a block a turn to the
	// first of them. The last block's load reads into the run's padding.
	static char *find_dos_byte(char *bytes, char *end)
	{
		const __m512i returns = _mm512_set1_epi8(carriage_return);
		const __m512i marks = _mm512_set1_epi8(end_of_file_mark);
		auto found_in = [&](const char *block) {
			__m512i bytes = _mm512_loadu_si512(block);
			return _mm512_cmpeq_epi8_mask(bytes, returns) | _mm512_cmpeq_epi8_mask(bytes, marks);
		};
		constexpr size_t turn = 4 * scan_block;
		char *at = bytes;
		while (end - at >= static_cast<ptrdiff_t>(turn)
		       && (found_in(at) | found_in(at + scan_block) | found_in(at + 2 * scan_block)
		           | found_in(at + 3 * scan_block)) == 0)
			at += turn;
		for (; at < end; at += scan_block) {
			uint64_t found = found_in(at);
			if (end - at < static_cast<ptrdiff_t>(scan_block))
				found &= bits_below(end - at);
			if (found != 0)
				return at + lowest_bit(found);
		}
		return end;
	}

	// 64 bytes at a time: each compressed to the bytes it keeps and
	// stored whole, below or at the bytes read, which it never passes, as
	// it keeps no more than it read.
	static void drop_returns(char **out, const char **in, const char *end)
	{
		const __m512i returns = _mm512_set1_epi8(carriage_return);
		char *to = *out;
		const char *from = *in;
		for (; end - from >= static_cast<ptrdiff_t>(scan_block); from += scan_block) {
			__m512i bytes = _mm512_loadu_si512(from);
			uint64_t kept = ~_mm512_cmpeq_epi8_mask(bytes, returns);
			_mm512_storeu_si512(to, compressed(kept, bytes));
			to += scan_bits::bit_count(kept);
		}
		*out = to;
		*in = from;
	}

	// A whole block at a time, one load and one store: where pieces fit
	// a block, one copy, with no branch on the length.
	template <bool pieces_fit_block>
	static void copy_before_block(char *out, const char *in, size_t length)
	{
		size_t done = 0;
		do {
			_mm512_storeu_si512(out + done, _mm512_loadu_si512(in + done));
			done += scan_block;
		} while (!pieces_fit_block && done < length);
	}

	// One unsigned compare: the bytes less first are above last - first
	// for those outside the range.
	static void classify(const char *block, unsigned char first, unsigned char last,
	                     uint64_t *line_feeds, uint64_t *outside)
	{
		__m512i bytes = _mm512_loadu_si512(block);
		uint64_t feeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(line_feed));
		__m512i from_first = _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(first)));
		uint64_t beyond = _mm512_cmpgt_epu8_mask(from_first,
		                                         _mm512_set1_epi8(static_cast<char>(last - first)));
		*line_feeds = feeds;
		*outside = beyond & ~feeds;
	}

	// The bad pieces' bytes in the block: each piece runs from just after
	// the end before it (or the block's start) to its own end, so for each
	// bad end the piece is the bits from its begin up to the end, which
	// is twice the end's bit less the begin's. The begins of the bad
	// pieces are those of the pieces whose end is bad: the k-th begin for
	// the k-th end. Then each half of the block, spread out with a line
	// feed after each byte, keeps those bytes and the feeds after the bad
	// ends, in one compress; the masks are spread as the bytes are, as
	// bytes of ones, which spares the general registers four deposits.
	static char *copy_block_part(char *out, const char *block, uint64_t ends, uint64_t bad)
	{
		const __m512i line_feeds = _mm512_set1_epi8(line_feed);
		uint64_t begins = ends << 1 | 1;
		uint64_t bad_begins = _pdep_u64(_pext_u64(bad, ends), begins);
		uint64_t kept = (bad << 1) - bad_begins;
		__m512i bytes = _mm512_loadu_si512(block);
		__m512i kept_bytes = _mm512_movm_epi8(kept);
		__m512i bad_bytes = _mm512_movm_epi8(bad);
		for (size_t half = 0; half < 2; half++) {
			__m512i places = _mm512_load_si512(spread.places[half]);
			__m512i spread_bytes = _mm512_permutex2var_epi8(bytes, places, line_feeds);
			__mmask64 spread_kept =
				_mm512_movepi8_mask(_mm512_permutex2var_epi8(kept_bytes, places, bad_bytes));
			_mm512_storeu_si512(out, compressed(spread_kept, spread_bytes));
			// Counted in the general registers: a mask moved there from
			// its own would hold up the next store's place.
			uint64_t half_bits = uint64_t{0xFFFFFFFF} << half * scan_block / 2;
			out += scan_bits::bit_count(kept & half_bits) + scan_bits::bit_count(bad & half_bits);
		}
		return out;
	}
};

}  // namespace

// The path's functions (scan_paths.h): the block scan's, with this file's
// instructions.
void start_avx512_scan(piece_scan *scan, const piece_rule &rule, const text_run &run)
{
	start_scan<avx512_path>(scan, rule, run);
}

bool next_avx512_piece(piece_scan *scan, const piece_rule &rule, const char **piece,
                       size_t *length)
{
	return next_piece<avx512_path>(scan, rule, piece, length);
}

char *copy_avx512_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	return copy_pieces<avx512_path>(scan, rule, out, out_end);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
