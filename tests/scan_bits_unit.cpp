// The scan's bit arithmetic on the masks of a block: where pieces are cut
// at their limit, which piece ends are those of bad pieces, and the
// shuffles that put a line feed after each end.
#include <gtest/gtest.h>

#include <random>

#include "scan_bits.h"

namespace {

using namespace scan_bits;

uint64_t bit(size_t n)
{
	return uint64_t{1} << n;
}

TEST(PlaceCuts, Cases)
{
	const struct {
		const char *what;
		uint64_t feeds;
		size_t n, held, limit;
		uint64_t ends;
	} cases[] = {
		{"no feed: a cut at 59 bytes", 0, 64, 0, 59, bit(58)},
		{"short lines: the feeds alone", bit(10) | bit(30), 64, 0, 59, bit(10) | bit(30)},
		{"the piece begun before is cut first", bit(20), 64, 50, 59, bit(8) | bit(20)},
		{"a feed as the 59th byte ends one piece", bit(0), 64, 58, 59, bit(0) | bit(59)},
		{"feeds 61 apart", bit(2) | bit(63), 64, 0, 59, bit(2) | bit(61) | bit(63)},
		{"a line of 59 and its feed", bit(59), 64, 0, 59, bit(58) | bit(59)},
		{"the last block of a run", 0, 10, 0, 59, 0},
		{"a limit of 1: every byte", bit(3), 8, 0, 1, 0xFF},
		{"a limit beyond a block", 0, 64, 100, 130, bit(29)},
		{"a limit beyond a block, no cut", bit(40), 64, 0, 130, bit(40)},
	};
	for (const auto &c : cases)
		EXPECT_EQ(place_cuts(c.feeds, c.n, c.held, c.limit), c.ends) << c.what;
}

// The quick way to a whole block's ends, where it claims them, finds what
// placing every cut finds.
TEST(FeedsAndFirstCut, AgreesWithPlaceCuts)
{
	std::mt19937_64 random(11);
	for (size_t limit : {32, 40, 59, 63, 64, 100}) {
		uint64_t cut_free = cut_free_feeds(limit);
		int claimed = 0;
		for (int i = 0; i < 20000; i++) {
			// Sparse masks, like the feeds of text, and some long lines.
			uint64_t feeds = random() & random() & random();
			if (i % 4 == 0)
				feeds &= random() & random();
			size_t held = random() % limit;
			uint64_t ends = feeds_and_first_cut(feeds, held, limit);
			if ((ends & cut_free) != 0) {
				claimed++;
				ASSERT_EQ(ends, place_cuts(feeds, 64, held, limit))
					<< "limit " << limit << ", feeds " << feeds << ", held " << held;
			}
		}
		EXPECT_GT(claimed, 1000) << "limit " << limit;
	}
	EXPECT_EQ(cut_free_feeds(31), 0u);
}

TEST(BadPieceEnds, Cases)
{
	const struct {
		const char *what;
		uint64_t ends, outside;
		unsigned carry_in;
		uint64_t bad;
		unsigned carry_out;
	} cases[] = {
		{"no outside byte", bit(5) | bit(9), 0, 0, 0, 0},
		{"one bad piece of two", bit(5) | bit(9), bit(7), 0, bit(9), 0},
		{"two outside bytes, one piece", bit(5) | bit(9), bit(6) | bit(8), 0, bit(9), 0},
		{"the first piece", bit(5) | bit(9), bit(0), 0, bit(5), 0},
		{"an outside byte that is a cut", bit(5) | bit(9), bit(5), 0, bit(5), 0},
		{"a bad piece goes on", bit(5), bit(60), 0, 0, 1},
		{"a good piece goes on", bit(5), bit(2), 0, bit(5), 0},
		{"coming in bad, ending at bit 0", bit(0) | bit(9), 0, 1, bit(0), 0},
		{"coming in bad, going on", 0, 0, 1, 0, 1},
		{"coming in bad, a bad piece after", bit(3) | bit(9), bit(7), 1, bit(3) | bit(9), 0},
		{"every byte a piece", ~uint64_t{0}, bit(1) | bit(63), 1, bit(0) | bit(1) | bit(63), 0},
	};
	for (const auto &c : cases) {
		unsigned char carry = c.carry_in;
		EXPECT_EQ(bad_piece_ends(c.ends, c.outside, &carry), c.bad) << c.what;
		EXPECT_EQ(carry, c.carry_out) << c.what;
	}
}

TEST(ExpansionTable, LineFeedAfterEachEnd)
{
	constexpr expansion_table table = make_expansion_table();
	const struct {
		unsigned mask;
		std::vector<int> places;  // 8 stands for the line feed
	} cases[] = {
		{0x00, {0, 1, 2, 3, 4, 5, 6, 7}},
		{0x01, {0, 8, 1, 2, 3, 4, 5, 6, 7}},
		{0x80, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
		{0x24, {0, 1, 2, 8, 3, 4, 5, 8, 6, 7}},
		{0xFF, {0, 8, 1, 8, 2, 8, 3, 8, 4, 8, 5, 8, 6, 8, 7, 8}},
	};
	for (const auto &c : cases) {
		std::vector<int> got(table.places[c.mask], table.places[c.mask] + c.places.size());
		EXPECT_EQ(got, c.places) << "mask " << c.mask;
	}
}

}  // namespace
