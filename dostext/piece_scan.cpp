// Finding the pieces of a run that hold a byte outside the words: the
// portable path, a byte after another; the SSSE3 path's classification of
// a block; and the choice of path.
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

#include "scan_kernel.h"
#include "scan_start.h"

#ifdef SCAN_BLOCK_PATHS
#include <emmintrin.h>

#include "block_scan.h"
#endif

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
// no move: the line feed takes its place. Rare, and kept out of line.
[[gnu::noinline]] void drop_return(char *begin, char *p)
{
	memmove(begin + 1, begin, p - begin);
}

// Where the portable path puts the bad pieces it finds: it hands them out
// one by one, or copies them in one go, each followed by a line end in the
// form of the text that they go to.
enum class taking { one_by_one, unix_text, dos_text };

// A walk over a run of the portable path: where it stands and where the
// run ends, which a Ctrl-Z moves, or a piece begun at the end of a run
// that the next read may go on; where the copies go, or the piece found.
struct portable_walk {
	char *at, *run_end;
	const char *goes_on_at;  // the run's end, where it isn't the text's: else null
	char *out;
	const char *last_out;  // the last place to copy a piece to
	const char *piece;
	size_t length;
};

// Walks the pieces of the run from walk.at, until it has handed out a bad
// piece, or the copies have filled the room, or to the end of the run.
// Carriage returns don't count towards the limit: each drops out of its
// piece as it is met.
//
// A piece begins limit bytes before `stop`, where the limit cuts it: a
// carriage return dropped from it moves both. So the walk keeps no begin,
// and a run of word bytes past stop is a good piece cut there, and
// perhaps more.
template <taking how>
[[gnu::always_inline]] inline void walk_pieces(const unsigned char *classes, size_t limit,
                                               portable_walk &walk)
{
	char *p = walk.at;
	char *stop = p + limit;
	for (;;) {
		// A good piece, as far as it goes.
		p = skip_bytes<not_word>(classes, p);
		while (p >= stop)
			stop += limit;
		if (*p == line_feed) {
			stop = ++p + limit;
			continue;
		}
		unsigned char found = classes[static_cast<unsigned char>(*p)];
		if (found != outside_byte) {
			if (found == end_mark_byte) {
				// The end of the run, where the piece begun goes on in the
				// next unless the text ends there; or a Ctrl-Z before, which
				// ends it.
				if (p == walk.goes_on_at)
					p = stop - limit;
				walk.at = walk.run_end = p;
				return;
			}
			if (p[1] == line_feed) {  // a carriage return
				p += 2;
				stop = p + limit;
			} else {
				drop_return(stop - limit, p++);
				stop++;
			}
			continue;
		}

		// An outside byte: the piece is bad. Where does it end?
		char *end;
		size_t own_line_end = 1;
		for (;;) {
			p = skip_bytes<piece_enders>(classes, p + 1);  // where may it end?
			if (p >= stop) {
				end = p = stop;
				own_line_end = 0;
			} else if (*p == line_feed) {
				end = ++p;
			} else if (classes[static_cast<unsigned char>(*p)] == end_mark_byte) {
				// Handed out once the text ends there; else left for the
				// next run, as a good piece would be.
				end = p == walk.goes_on_at ? nullptr : p;
				own_line_end = 0;
			} else if (p[1] == line_feed) {  // a carriage return
				*p = line_feed;  // the piece as read ends in its line feed
				end = p + 1;
				p += 2;
			} else {
				drop_return(stop - limit, p);
				stop++;
				continue;
			}
			break;
		}
		if (end == nullptr)
			continue;
		char *begin = stop - limit;
		stop = p + limit;
		if (how == taking::one_by_one) {
			walk.piece = begin;
			walk.length = end - begin;
			walk.at = p;
			return;
		}

		// The piece, and its line end in place of its own or after it. As
		// DOS text both line ends are written in one store, and only the
		// first kept where the piece has none.
		size_t length = end - begin - own_line_end;
		char *line_end = static_cast<char *>(memcpy(walk.out, begin, length)) + length;
		if (how == taking::unix_text) {
			line_end[0] = line_end[1] = line_feed;
			walk.out = line_end + 1 + own_line_end;
		} else {
			line_end[0] = line_end[2] = carriage_return;
			line_end[1] = line_end[3] = line_feed;
			walk.out = line_end + 2 + 2 * own_line_end;
		}
		if (walk.out > walk.last_out) {
			walk.at = p;
			return;
		}
	}
}

portable_walk walk_of(const piece_scan *scan)
{
	portable_walk walk;
	walk.at = scan->text + scan->at;
	walk.run_end = scan->text + scan->length;
	walk.goes_on_at = scan->last ? nullptr : walk.run_end;
	return walk;
}

// Keeps where the walk stopped, and tells the reader where the run ended
// if that moved: to a Ctrl-Z, or to a piece begun, which holds none.
void keep_walk(piece_scan *scan, const portable_walk &walk)
{
	scan->at = walk.at - scan->text;
	if (walk.run_end != scan->text + scan->length) {
		scan->length = walk.run_end - scan->text;
		if (*walk.run_end == end_of_file_mark)
			end_text_at_mark(scan->file);
		else
			keep_text_from(scan->file, walk.run_end);
	}
}

void start_portable(piece_scan *, const piece_rule &)
{
}

bool next_portable_piece(piece_scan *scan, const piece_rule &rule, const char **piece,
                         size_t *length)
{
	if (scan_finished(scan))
		return false;
	portable_walk walk = walk_of(scan);
	walk.piece = nullptr;
	walk_pieces<taking::one_by_one>(rule.classes.of, rule.limit, walk);
	keep_walk(scan, walk);
	if (walk.piece == nullptr)
		return false;  // and walk.length was never set
	*piece = walk.piece;
	*length = walk.length;
	return true;
}

template <taking how>
char *copy_portable_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	const char *last_out = out_end - copy_margin(rule.limit);
	if (out > last_out || scan_finished(scan))
		return out;
	portable_walk walk = walk_of(scan);
	walk.out = out;
	walk.last_out = last_out;
	walk_pieces<how>(rule.classes.of, rule.limit, walk);
	keep_walk(scan, walk);
	return walk.out;
}

#ifdef SCAN_BLOCK_PATHS
static_assert(scan_block == scan_bits::block_bits, "a block's masks are 64 bits wide");

// The block path of the processors without AVX2: its scan needs no more
// than SSE2, which every x86-64 has, but the reader drops the carriage
// returns for it with SSSE3's shuffle.
struct ssse3_path {
	// Blocks of many pieces are copied one piece at a time: their own
	// copies take AVX2's shuffles.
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
                                      copy_portable_pieces<taking::unix_text>};

const scan_kernel *kernel_for(scan_path path)
{
	switch (path) {
#ifdef SCAN_BLOCK_PATHS
	case scan_path::ssse3:
		return &kernel_of<ssse3_path>;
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
#ifdef SCAN_BLOCK_PATHS
	case scan_path::ssse3:
		return __builtin_cpu_supports("ssse3");
	case scan_path::avx2:
		return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
		       && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
	default:
		return false;
#endif
	}
	return false;
}

scan_path fastest_scan_path()
{
	if (scan_path_runs(scan_path::avx2))
		return scan_path::avx2;
	if (scan_path_runs(scan_path::ssse3))
		return scan_path::ssse3;
	return scan_path::portable;
}

void start_piece_scan(piece_scan *scan, const piece_rule &rule, text_file *file, char *run,
                      size_t length)
{
	scan->text = run;
	scan->length = length;
	scan->path = file->path;
	scan->file = file;
	scan->last = file->at_end;
	scan->at = 0;
	kernel_for(scan->path)->start(scan, rule);
}

bool next_piece_outside(piece_scan *scan, const piece_rule &rule, const char **piece,
                        size_t *length)
{
	return kernel_for(scan->path)->next_piece(scan, rule, piece, length);
}

char *copy_pieces_outside(piece_scan *scan, const piece_rule &rule, char *out, char *out_end,
                          line_ends ends)
{
	// With less it would copy nothing, and its caller wait for ever.
	assert(out_end - out >= static_cast<ptrdiff_t>(copy_margin(rule.limit)));
	if (ends == line_ends::dos_text) {
		assert(scan->path == scan_path::portable);
		return copy_portable_pieces<taking::dos_text>(scan, rule, out, out_end);
	}
	return kernel_for(scan->path)->copy_pieces(scan, rule, out, out_end);
}

bool scan_finished(const piece_scan *scan)
{
	return scan->at >= scan->length;
}
