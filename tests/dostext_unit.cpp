// The DOS text reader: carriage returns, Ctrl-Z, pieces, buffer bounds.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "dostext.h"

namespace {

using pieces = std::vector<std::string>;

// A file of the given bytes in a folder of its own, removed afterwards.
class TextFile : public ::testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/dostext-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		folder = pattern;
		path = folder + "/WORD.LST";
	}
	void TearDown() override
	{
		unlink(path.c_str());
		rmdir(folder.c_str());
	}
	void write(const std::string &bytes)
	{
		std::ofstream(path, std::ios::binary) << bytes;
	}
	// Every piece of the file, read with the given limit and buffer size;
	// a read error shows as a last piece "<error>".
	pieces read_all(size_t limit, size_t size)
	{
		std::vector<char> buffer(size);
		text_file file;
		EXPECT_TRUE(open_text_file(&file, path.c_str(), buffer.data(), size));
		pieces got;
		const char *piece;
		size_t length;
		int result;
		while ((result = read_piece(&file, limit, &piece, &length)) > 0) {
			EXPECT_GT(length, 0u);
			EXPECT_LE(length, limit);
			got.emplace_back(piece, length);
		}
		if (result < 0)
			got.push_back("<error>");
		EXPECT_EQ(close_text_file(&file), 0);
		return got;
	}
	std::string folder, path;
};

// What DOS text mode makes of the bytes, cut into pieces one byte at a time.
pieces model(const std::string &bytes, size_t limit)
{
	pieces out(1);
	for (char c : bytes) {
		if (c == 26)
			break;
		if (c == '\r')
			continue;
		out.back() += c;
		if (c == '\n' || out.back().size() == limit)
			out.emplace_back();
	}
	if (out.back().empty())
		out.pop_back();
	return out;
}

const std::string letters59(59, 'q');

TEST_F(TextFile, Pieces)
{
	const struct {
		std::string bytes;
		pieces expected;
	} cases[] = {
		{"", {}},
		{"abc\ndef", {"abc\n", "def"}},
		{"\n\n", {"\n", "\n"}},
		{"ab\r\ncd\r\n", {"ab\n", "cd\n"}},
		{"a\rb\r\r\n\r", {"ab\n"}},
		{"ab\ncd\x1a" "ef\n", {"ab\n", "cd"}},
		{"\x1a" "abc\n", {}},
		{std::string("a\0B\n", 4), {std::string("a\0B\n", 4)}},
		{letters59 + "\n", {letters59, "\n"}},
		{letters59 + "abcdefghijk\n", {letters59, "abcdefghijk\n"}},
		// Carriage returns are gone before the limit counts.
		{"q\r" + letters59.substr(1) + "\r\n", {letters59, "\n"}},
	};
	for (const auto &c : cases) {
		write(c.bytes);
		for (size_t size : {size_t{60}, size_t{61}, size_t{97}, text_buffer_size})
			EXPECT_EQ(read_all(59, size), c.expected) << '"' << c.bytes << "\", buffer " << size;
	}
}

// Lines of every length around the limit, with carriage returns and byte
// 0 here and there, cross every boundary of small buffers.
TEST_F(TextFile, AgreesWithModelAcrossBufferBounds)
{
	std::string bytes;
	for (int line = 0; line < 300; line++) {
		for (int i = 0; i < line % 71; i++)
			bytes += "abcdefghij\r\0"[(line * 7 + i * 3) % 12];
		bytes += line % 5 ? "\n" : "\r\n";
	}
	write(bytes + "tail\x1a" "after\n");
	for (size_t limit : {1, 2, 5, 59})
		for (size_t size : {limit + 1, limit + 2, limit + 7, size_t{4096}})
			EXPECT_EQ(read_all(limit, size), model(bytes + "tail", limit))
				<< "limit " << limit << ", buffer " << size;
}

TEST(TextFileOpen, MissingFileAndDirectoryFail)
{
	char buffer[64];
	text_file file;
	EXPECT_FALSE(open_text_file(&file, "/nonexistent/word.lst", buffer, sizeof buffer));
	EXPECT_FALSE(open_text_file(&file, "/tmp", buffer, sizeof buffer));
}

TEST(TextFileRead, ReadErrorIsReported)
{
	char buffer[64];
	text_file file;
	ASSERT_TRUE(open_text_file(&file, "/proc/self/mem", buffer, sizeof buffer));
	const char *piece;
	size_t length;
	EXPECT_EQ(read_piece(&file, 59, &piece, &length), -1);
	EXPECT_EQ(close_text_file(&file), 0);
}

}  // namespace
