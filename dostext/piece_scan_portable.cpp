// The portable path of the piece scan: a piece at a time, one byte after
// another, with the fewest instructions a byte where no SIMD is at hand.
// It looks each byte up in a table of classes and applies the rules of
// DOS text to the run's bytes where it meets their bytes, in the same
// pass.
#include <string.h>

#include "pieces.h"
#include "scan_paths.h"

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

// skip_bytes, but after its first turn no further than `bound`: gives the
// first byte whose class has one of the bits of stops, or a place at or
// past bound. The end of a bad piece is sought so, as a long line is cut
// at the limit long before its line feed: a search to the line feed would
// read the rest of the line once for each piece of it.
template <unsigned char stops>
[[gnu::always_inline]] inline char *skip_bytes_before(const unsigned char *classes, char *p,
                                                      const char *bound)
{
	do {
		if (classes[static_cast<unsigned char>(p[0])] & stops)
			return p;
		if (classes[static_cast<unsigned char>(p[1])] & stops)
			return p + 1;
		if (classes[static_cast<unsigned char>(p[2])] & stops)
			return p + 2;
		if (classes[static_cast<unsigned char>(p[3])] & stops)
			return p + 3;
		p += 4;
	} while (p < bound);
	return p;
}

// Drops the lone carriage return at p from the piece that begins at begin
// by moving the piece's bytes before it one up, over it: the piece then
// begins a byte later. One that ends a line, before its line feed, costs
// no move: the line feed takes its place. Rare, and kept out of line.
[[gnu::noinline]] void drop_return(char *begin, char *p)
{
	memmove(begin + 1, begin, p - begin);
}

// A copy of length bytes in whole words of four, which may copy past its
// end: the run's padding is readable past the text, and the copy's
// margin writable past the room (copy_margin).
constexpr size_t in_whole_words(size_t length)
{
	return (length + 3) & ~size_t{3};
}

// Where the portable path puts the bad pieces it finds: it hands them out
// one by one, or copies them in one go, each followed by a line feed.
enum class taking { one_by_one, copied };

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
			p = skip_bytes_before<piece_enders>(classes, p + 1, stop);  // where may it end?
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

		// The piece, and its line feed in place of its own or after it: both
		// line feeds are written, and only the first kept where the piece
		// has none.
		size_t length = end - begin - own_line_end;
		memcpy(walk.out, begin, in_whole_words(length));
		char *line_end = walk.out + length;
		line_end[0] = line_end[1] = line_feed;
		walk.out = line_end + 1 + own_line_end;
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

// Keeps where the walk stopped, and where the run's pieces end if that
// moved: to a Ctrl-Z, which ends the text, or to a piece begun, which the
// bytes up to the run's end hold, left for the next run.
void keep_walk(piece_scan *scan, const portable_walk &walk)
{
	scan->at = walk.at - scan->text;
	if (walk.run_end != scan->text + scan->length) {
		scan->length = walk.run_end - scan->text;
		if (*walk.run_end == end_of_file_mark) {
			scan->text_ended = true;
			scan->left_end = scan->length;
		}
	}
}

}  // namespace

// The walk's loops stop at a Ctrl-Z: one after the run, in its padding,
// spares them a test of where it ends.
void start_portable(piece_scan *scan, const piece_rule &, const text_run &run)
{
	scan->text = run.bytes;
	scan->length = scan->left_end = run.length;
	scan->last = run.last;
	scan->text_ended = false;
	scan->at = 0;
	run.bytes[run.length] = end_of_file_mark;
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

char *copy_portable_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	const char *last_out = out_end - copy_margin(rule.limit);
	if (out > last_out || scan_finished(scan))
		return out;
	portable_walk walk = walk_of(scan);
	walk.out = out;
	walk.last_out = last_out;
	walk_pieces<taking::copied>(rule.classes.of, rule.limit, walk);
	keep_walk(scan, walk);
	return walk.out;
}
