// The rule for a word: lower-case a to z and the line-end bytes alone.
#include <gtest/gtest.h>

#include <string>

#include "wordlint.h"

namespace {

int test(const std::string &piece)
{
	return test_word(piece.data(), piece.size());
}

TEST(TestWord, EachByteAlone)
{
	for (int c = 0; c < 256; c++) {
		bool good = (c >= 'a' && c <= 'z') || c == '\n' || c == '\r';
		EXPECT_EQ(test(std::string(1, static_cast<char>(c))), good ? 1 : 0) << "byte " << c;
	}
}

TEST(TestWord, Pieces)
{
	const struct {
		std::string piece;
		int expected;
	} cases[] = {
		{"", 1},
		{"\n", 1},
		{"abcdefghijklmnopqrstuvwxyz\n", 1},
		{"word\r\n", 1},
		{"Apple\n", 0},
		{"don't\n", 0},
		{"re-use\n", 0},
		{"x2\n", 0},
		{"word \n", 0},
		{"caf\xe9\n", 0},
		{std::string("abc\0DEF\n", 8), 0},
		{std::string("abc\0def\n", 8), 0},  // a byte 0 is not a letter
		{"lowercasewordZ", 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(test(c.piece), c.expected) << '"' << c.piece << '"';
}

}  // namespace
