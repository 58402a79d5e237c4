// Finding the pieces of a run that hold a byte outside the words: the
// portable path, a byte after another; the SSE2 classification of a block;
// and the choice of path.
//
// The portable path takes a piece at a time, and the fewest instructions a
// byte where no SIMD is at hand, as on DOS: it looks each byte up in a
// table of classes and applies the rules of DOS text where it meets their
// bytes. A SIMD path turns each block of 64 bytes into two masks, its line
// feeds and its bytes outside the words; from them scan_bits.h finds the
// ends of its bad pieces, with no step per piece. Only the bad pieces are
// visited, and a run of good words costs a few instructions a block.
#include "dostext.h"

#include <assert.h>
#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "scan_kernel.h"
#include "scan_start.h"

namespace {

constexpr unsigned char not_word = outside_byte | line_feed_byte | carriage_return_byte | end_mark_byte;
constexpr unsigned char piece_enders = line_feed_byte | carriage_return_byte | end_mark_byte;

// Gives the first byte from p whose class has one of the bits of stops.
// Four bytes a turn of the loop: a loop a byte would add an increment and
// a jump to each, and most pieces are words of a few bytes. A Ctrl-Z
// stands after the run, so the loop needs no test of where it ends.
template <unsigned char stops>
[[gnu::always_inline]] inline char *skip_bytes(const unsigned char *classes, char *p)
{
	for (;; p += 4) {
		if (classes[static_cast<unsigned char>(p[0])] & stops)
			return p;
		if (classes[static_cast<unsigned char>(p[1])] & stops)
			return p + 1;
		if (classes[static_cast<unsigned char>(p[2])] & stops)
			return p + 2;
		if (classes[static_cast<unsigned char>(p[3])] & stops)
			return p + 3;
	}
}

// Drops the lone carriage return at p from the piece that begins at begin
// by moving the piece's bytes before it one up, over it: the piece then
// begins a byte later. One that ends a line, before its line feed, costs
// no move: the line feed takes its place.
[[gnu::always_inline]] inline void drop_return(char *begin, char *p)
{
	memmove(begin + 1, begin, p - begin);
}

// Walks the pieces of a run from p, and hands each bad one, [begin, end),
// to take, which gives whether to go on; gives where the walk stopped:
// after the last piece taken, or at the end of the run, *run_end.
// Carriage returns don't count towards the limit: each drops out of its
// piece as it is met. A Ctrl-Z before *run_end ends the text, and the run
// with it: *run_end moves to it.
//
// A piece begins limit bytes before `stop`, where the limit cuts it: a
// carriage return dropped from it moves both. So the walk keeps no begin,
// and a run of word bytes past stop is a good piece cut there, and
// perhaps more.
template <typename Take>
[[gnu::always_inline]] inline char *walk_pieces(const unsigned char *classes, size_t limit, char *p,
                                                char **run_end, Take take)
{
	for (char *stop = p + limit;; stop = p + limit) {
		// A good piece, as far as it goes.
		for (;;) {
			p = skip_bytes<not_word>(classes, p);
			while (p >= stop)
				stop += limit;
			if (*p == line_feed) {
				stop = ++p + limit;
				continue;
			}
			unsigned char found = classes[static_cast<unsigned char>(*p)];
			if (found == carriage_return_byte) {
				if (p[1] == line_feed) {
					p += 2;
					stop = p + limit;
				} else {
					drop_return(stop - limit, p++);
					stop++;
				}
				continue;
			}
			if (found == end_mark_byte) {
				*run_end = p;
				return p;
			}
			break;
		}

		// An outside byte: the piece is bad. Where does it end?
		char *end;
		for (;;) {
			p = skip_bytes<piece_enders>(classes, p + 1);
			if (p >= stop) {
				end = p = stop;
			} else if (*p == line_feed) {
				end = ++p;
			} else if (classes[static_cast<unsigned char>(*p)] == carriage_return_byte) {
				if (p[1] != line_feed) {
					drop_return(stop - limit, p);
					stop++;
					continue;
				}
				*p = line_feed;  // the piece ends in a line feed, as read
				end = p + 1;
				p += 2;
			} else {
				end = *run_end = p;  // a Ctrl-Z
			}
			break;
		}
		if (!take(stop - limit, end))
			return p;
	}
}

// The portable path's state is where the next piece begins, and where the
// run ends, which a Ctrl-Z may move; the walks keep both in locals.
struct portable_cursor {
	char *at, *run_end;
};

portable_cursor cursor_of(const piece_scan *scan)
{
	return {scan->text + scan->next_piece, scan->text + scan->length};
}

void keep_cursor(piece_scan *scan, portable_cursor cursor)
{
	scan->next_piece = cursor.at - scan->text;
	if (cursor.run_end != scan->text + scan->length) {
		scan->length = cursor.run_end - scan->text;
		end_text_at_mark(scan->file);
	}
}

void start_portable(piece_scan *)
{
}

bool next_portable_piece(piece_scan *scan, const char **piece, size_t *length)
{
	portable_cursor cursor = cursor_of(scan);
	bool found = false;
	cursor.at = walk_pieces(scan->classes->of, scan->limit, cursor.at, &cursor.run_end,
	                        [&](char *begin, char *end) {
		                        *piece = begin;
		                        *length = end - begin;
		                        found = true;
		                        return false;
	                        });
	keep_cursor(scan, cursor);
	return found;
}

// Copies piece[0, length) and its line end, or two where it ends in a line
// feed; gives the end of what it wrote. As DOS text, both line ends are
// written in one store, and only the first kept where the piece has none.
template <line_ends ends>
[[gnu::always_inline]] inline char *copy_piece(char *out, const char *piece, size_t length)
{
	if constexpr (ends == line_ends::unix_text) {
		memcpy(out, piece, length);
		out[length] = line_feed;
		return out + length + 1;
	}
	size_t own_line_end = piece[length - 1] == line_feed;
	length -= own_line_end;
	memcpy(out, piece, length);
	out += length;
	out[0] = out[2] = carriage_return;
	out[1] = out[3] = line_feed;
	return out + 2 + 2 * own_line_end;
}

template <line_ends ends>
char *copy_portable_pieces(piece_scan *scan, char *out, char *out_end)
{
	size_t room = block_output_room(scan->limit);
	if (static_cast<size_t>(out_end - out) < room)
		return out;
	const char *last_out = out_end - room;  // the last place to copy a piece to
	portable_cursor cursor = cursor_of(scan);
	cursor.at = walk_pieces(scan->classes->of, scan->limit, cursor.at, &cursor.run_end,
	                        [&](char *begin, char *end) {
		                        out = copy_piece<ends>(out, begin, end - begin);
		                        return out <= last_out;
	                        });
	keep_cursor(scan, cursor);
	return out;
}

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

constexpr scan_kernel portable_kernel{start_portable, next_portable_piece,
                                      copy_portable_pieces<line_ends::unix_text>};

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

void start_piece_scan(piece_scan *scan, text_file *file, char *run, size_t length)
{
	scan->text = run;
	scan->length = length;
	scan->limit = file->limit;
	scan->classes = file->classes;
	scan->path = file->path;
	scan->file = file;
	scan->next_piece = 0;
	scan->block = 0;
	kernel_for(scan->path)->start(scan);
}

bool next_piece_outside(piece_scan *scan, const char **piece, size_t *length)
{
	return kernel_for(scan->path)->next_piece(scan, piece, length);
}

char *copy_pieces_outside(piece_scan *scan, char *out, char *out_end, line_ends ends)
{
	if (ends == line_ends::dos_text) {
		assert(scan->path == scan_path::portable);
		return copy_portable_pieces<line_ends::dos_text>(scan, out, out_end);
	}
	return kernel_for(scan->path)->copy_pieces(scan, out, out_end);
}

bool scan_finished(const piece_scan *scan)
{
	if (scan->path == scan_path::portable)
		return scan->next_piece >= scan->length;
	return scan->block >= scan->length;
}
