// Splitting a DOS command tail into arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

using arguments = std::vector<std::string>;

// The arguments of the tail; the text buffer is exactly as large as the
// splitter may use, so AddressSanitizer sees any write past it.
arguments split(const std::string &tail, int max_args = 64)
{
	static char unset;
	std::vector<char> text(tail.size() + 1);
	std::vector<char *> argv(max_args + 1, &unset);
	int count = split_command_tail(tail.data(), tail.size(), text.data(), argv.data(), max_args);
	EXPECT_EQ(argv[count], nullptr);
	return arguments(argv.begin(), argv.begin() + count);
}

TEST(SplitCommandTail, Table)
{
	const struct {
		std::string tail;
		arguments expected;
	} cases[] = {
		{"", {}},
		{" \t ", {}},
		{" hello", {"hello"}},
		{" a  b\t\tc ", {"a", "b", "c"}},
		{" \"hello world\"", {"hello world"}},
		{" \"\"", {}},
		{" \"\" \"\"  x", {"x"}},
		{" ab\"cd ef\"gh", {"ab", "cd ef", "gh"}},
		{" \"a\"\"b\"", {"a", "b"}},
		{" \"open  quote", {"open  quote"}},
		{" \"\t\"", {"\t"}},
		{" x\"", {"x"}},
		{" \\\"ab", {"\"ab"}},
		{" \"a\\\"b c\"", {"a\"b c"}},
		{" a\\b \\", {"a\\b", "\\"}},
		{" a\\\\\"b c\"", {"a\\\"b", "c"}},
		{" \xe9t\xe9", {"\xe9t\xe9"}},
		{std::string(" ab\0cd ef", 9), {"ab"}},
		{std::string(" \0x", 3), {}},
	};
	for (const auto &c : cases)
		EXPECT_EQ(split(c.tail), c.expected) << '[' << c.tail << ']';
}

TEST(SplitCommandTail, ArgumentsBeyondTheMostAreDropped)
{
	EXPECT_EQ(split(" a b c d", 2), (arguments{"a", "b"}));
}

}  // namespace
