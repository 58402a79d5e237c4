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

// Gives the first byte from p whose class has one of the bits of stops;
// where bounded, after its first turn no further than bound: the first
// such byte, or a place at or past bound. Four bytes a turn of the loop: a
// loop a byte would add an increment and a jump to each, and most pieces
// are words of a few bytes. A Ctrl-Z stands after the run, so the loop
// needs no test of where the run ends. The end of a bad piece is sought no
// further than its cut, as a long line is cut at the limit long before its
// line feed: a search to the line feed would read the rest of the line
// once for each piece of it.
template <unsigned char stops, bool bounded>
[[gnu::always_inline]] inline char *skip_bytes(const unsigned char *classes, char *p,
                                               const char *bound = nullptr)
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
	} while (!bounded || p < bound);
	return p;
}

// Drops the lone carriage return at p from the piece that begins at begin
// by moving the piece's bytes before it one up, over it: the piece then
// begins a byte later. Rare, and kept out of line.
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

// Why a walk stopped: it found a bad piece to hand out; the copies filled
// the room; it came to the run's end, where a piece begun may go on in the
// next; or a Ctrl-Z ended the text.
enum class walk_stop { piece_found, room_filled, run_ended, text_ended };

// A walk over a run of the portable path: where it stands, and where the
// run ends, where it isn't the text's; where the copies go, or the piece
// found. The piece in progress begins limit bytes before `cut`, where the
// limit cuts it: a carriage return dropped from it moves both. So the walk
// keeps no begin, and a run of word bytes past the cut is a good piece cut
// there, and perhaps more.
struct portable_walk {
	char *at, *cut;
	const char *run_end;
	const char *goes_on_at;  // the run's end, where it isn't the text's: else null
	char *out;
	const char *last_out;  // the last place to copy a piece to
	const char *piece;
	size_t length;
};

// A carriage return at p: before a line feed it ends the line with it,
// and the next piece begins after them; elsewhere it drops out of its
// piece. Gives where the walk goes on.
[[gnu::always_inline]] inline char *take_return(portable_walk &walk, size_t limit, char *p)
{
	if (p[1] == line_feed) {
		p += 2;
		walk.cut = p + limit;
		return p;
	}
	drop_return(walk.cut - limit, p);
	walk.cut++;
	return p + 1;
}

// A bad piece: where it ends, past its last byte, or null where it goes
// on in the next run; whether it ends in its own line feed; and where the
// walk goes on after it.
struct bad_piece {
	char *end;
	size_t own_line_end;
	char *next;
};

// The bad piece that holds the outside byte at p: it ends after its line
// feed (where a CR LF ends it, the carriage return becomes the line feed,
// as the piece is read), at its cut, or at a Ctrl-Z, which ends the text
// and it; the lone carriage returns on the way drop out.
[[gnu::always_inline]] inline bad_piece find_bad_end(const unsigned char *classes, size_t limit,
                                                     portable_walk &walk, char *p)
{
	for (;;) {
		p = skip_bytes<piece_enders, true>(classes, p + 1, walk.cut);
		if (p >= walk.cut)
			return {walk.cut, 0, walk.cut};
		unsigned char found = classes[static_cast<unsigned char>(*p)];
		if (found == line_feed_byte)
			return {p + 1, 1, p + 1};
		if (found == end_mark_byte)  // handed out once the text ends there
			return {p == walk.goes_on_at ? nullptr : p, 0, p};
		if (p[1] == line_feed) {  // a carriage return
			*p = line_feed;
			return {p + 1, 1, p + 2};
		}
		drop_return(walk.cut - limit, p);
		walk.cut++;
	}
}

// Copies the piece begin[0, end) and its line feed, in place of its own or
// after it: both line feeds are written, and only the first kept where the
// piece has none.
[[gnu::always_inline]] inline void copy_bad_piece(portable_walk &walk, const char *begin,
                                                  const bad_piece &piece)
{
	size_t length = piece.end - begin - piece.own_line_end;
	memcpy(walk.out, begin, in_whole_words(length));
	char *line_end = walk.out + length;
	line_end[0] = line_end[1] = line_feed;
	walk.out = line_end + 1 + piece.own_line_end;
}

// Walks the pieces of the run from walk.at, until it has handed out a bad
// piece, or the copies have filled the room, or to the end of the run or
// of the text; gives which. Carriage returns don't count towards the
// limit: each drops out of its piece as it is met.
template <taking how>
[[gnu::always_inline]] inline walk_stop walk_pieces(const unsigned char *classes, size_t limit,
                                                    portable_walk &walk)
{
	char *p = walk.at;
	walk.cut = p + limit;
	for (;;) {
		// A good piece, as far as it goes.
		p = skip_bytes<not_word, false>(classes, p);
		while (p >= walk.cut)
			walk.cut += limit;
		unsigned char found = classes[static_cast<unsigned char>(*p)];
		if (found == line_feed_byte) {
			walk.cut = ++p + limit;
			continue;
		}
		if (found == carriage_return_byte) {
			p = take_return(walk, limit, p);
			continue;
		}
		if (found == end_mark_byte) {
			// The run's end, where the piece begun goes on in the next
			// unless the text ends there; or a Ctrl-Z before, which ends it.
			if (p == walk.goes_on_at) {
				walk.at = walk.cut - limit;
				return walk_stop::run_ended;
			}
			walk.at = p;
			return p == walk.run_end ? walk_stop::run_ended : walk_stop::text_ended;
		}

		// An outside byte: the piece is bad. It begins where its cut says,
		// once the carriage returns before its end have dropped out.
		bad_piece piece = find_bad_end(classes, limit, walk, p);
		p = piece.next;
		if (piece.end == nullptr)
			continue;  // it goes on in the next run
		const char *begin = walk.cut - limit;
		walk.cut = p + limit;
		if (how == taking::one_by_one) {
			walk.piece = begin;
			walk.length = piece.end - begin;
			walk.at = p;
			return walk_stop::piece_found;
		}
		copy_bad_piece(walk, begin, piece);
		if (walk.out > walk.last_out) {
			walk.at = p;
			return walk_stop::room_filled;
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

// Keeps where the walk stopped, and where the run's pieces end where that
// moved: to a Ctrl-Z, which ends the text, or to a piece begun at the run's
// end, which the bytes up to the run's end hold, left for the next run.
void keep_walk(piece_scan *scan, const portable_walk &walk, walk_stop stop)
{
	scan->at = walk.at - scan->text;
	if (stop == walk_stop::text_ended) {
		scan->length = scan->left_end = scan->at;
		scan->text_ended = true;
	} else if (stop == walk_stop::run_ended) {
		scan->length = scan->at;
	}
}

}  // namespace

// The walk's loops stop at a Ctrl-Z: one after the run, in its padding,
// spares them a test of where it ends.
void start_portable_scan(piece_scan *scan, const piece_rule &, const text_run &run)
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
	walk_stop stop = walk_pieces<taking::one_by_one>(rule.classes.of, rule.limit, walk);
	keep_walk(scan, walk, stop);
	if (stop != walk_stop::piece_found)
		return false;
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
	walk_stop stop = walk_pieces<taking::copied>(rule.classes.of, rule.limit, walk);
	keep_walk(scan, walk, stop);
	return walk.out;
}
