// The DOS text reader and the piece scan: carriage returns, Ctrl-Z,
// pieces, and every boundary of the buffer and of the scan's blocks.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "dostext.h"
#include "file_io.h"
#include "wordlint.h"

namespace {

using pieces = std::vector<std::string>;

struct reading {
	std::string text;  // the runs, one after another
	pieces outside;    // the pieces the scan found
	bool failed;       // a read error ended it
	bool operator==(const reading &o) const
	{
		return text == o.text && outside == o.outside && failed == o.failed;
	}
};

std::ostream &operator<<(std::ostream &os, const reading &r)
{
	os << "text \"" << r.text << "\", pieces";
	for (const auto &p : r.outside)
		os << " \"" << p << '"';
	return os << (r.failed ? ", failed" : "");
}

// What DOS text mode makes of the bytes, cut into pieces one byte at a
// time; the pieces holding a byte outside [first, last] but line feeds.
reading model(const std::string &bytes, size_t limit, unsigned char first, unsigned char last)
{
	reading r{"", {}, false};
	std::string piece;
	bool out = false;
	auto end_piece = [&] {
		if (out)
			r.outside.push_back(piece);
		piece.clear();
		out = false;
	};
	for (char c : bytes) {
		if (c == 26)
			break;
		if (c == '\r')
			continue;
		r.text += c;
		piece += c;
		unsigned char u = c;
		out |= u != '\n' && (u < first || u > last);
		if (c == '\n' || piece.size() == limit)
			end_piece();
	}
	if (!piece.empty())
		end_piece();
	return r;
}

// The paths of the scan that run here.
std::vector<scan_path> running_paths()
{
	std::vector<scan_path> paths;
	for (scan_path path : {scan_path::portable, scan_path::sse2, scan_path::avx2})
		if (scan_path_runs(path))
			paths.push_back(path);
	return paths;
}

// The pieces the scan hands out of a run, one by one; the copy of them
// that it makes in one go must hold the same, each with a line feed.
pieces scan_run(const char *run, size_t length, size_t limit, unsigned char first,
                unsigned char last, scan_path path)
{
	piece_scan scan;
	start_piece_scan(&scan, run, length, limit, first, last, path);
	pieces found;
	std::string expected_copy;
	const char *piece;
	size_t piece_length;
	while (next_piece_outside(&scan, &piece, &piece_length)) {
		found.emplace_back(piece, piece_length);
		expected_copy += found.back() + "\n";
	}

	start_piece_scan(&scan, run, length, limit, first, last, path);
	std::string copy;
	std::vector<char> room(block_output_room(limit) + 7);
	while (!scan_finished(&scan)) {
		char *end = copy_pieces_outside(&scan, room.data(), room.data() + room.size());
		copy.append(room.data(), end);
	}
	EXPECT_EQ(copy, expected_copy);
	return found;
}

// Every run of the file, read with room for that much text, and the
// pieces the scan finds in them.
reading read_file(const char *path, size_t limit, size_t room, unsigned char first = 'a',
                  unsigned char last = 'z', scan_path scan = fastest_scan_path())
{
	std::vector<char> buffer(room + scan_padding);
	text_file file;
	EXPECT_TRUE(open_text_file(&file, path, limit, buffer.data(), room));
	reading r{"", {}, false};
	const char *run;
	size_t length;
	int result;
	while ((result = read_pieces(&file, &run, &length)) > 0) {
		EXPECT_GT(length, 0u);
		r.text.append(run, length);
		for (auto &piece : scan_run(run, length, limit, first, last, scan))
			r.outside.push_back(piece);
	}
	r.failed = result < 0;
	EXPECT_EQ(close_text_file(&file), 0);
	return r;
}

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
	reading read_all(size_t limit, size_t room, unsigned char first = 'a',
	                 unsigned char last = 'z', scan_path scan = fastest_scan_path())
	{
		return read_file(path.c_str(), limit, room, first, last, scan);
	}
	std::string folder, path;
};

const std::string letters59(59, 'q');
const size_t smallest_room = 59 + 1;

// Words, without a carriage return or a Ctrl-Z, past the first block.
std::string plain_words(size_t count)
{
	std::string words;
	while (count-- > 0)
		words += "abc\n";
	return words;
}

TEST_F(TextFile, Cases)
{
	const struct {
		std::string bytes;
		std::string text;
		pieces bad;
	} cases[] = {
		{"", "", {}},
		{"abc\nDef", "abc\nDef", {"Def"}},
		{"\n\nok\n", "\n\nok\n", {}},
		{"ab\r\nC d\r\n", "ab\nC d\n", {"C d\n"}},
		{"a\rb\r\r\n\r", "ab\n", {}},
		{"ab\nCD\x1a" "ef\n", "ab\nCD", {"CD"}},
		{"\x1a" "ABC\n", "", {}},
		{std::string("a\0b\n", 4), std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
		{letters59 + "\n", letters59 + "\n", {}},
		{"X" + letters59.substr(1) + "\n", "X" + letters59.substr(1) + "\n",
		 {"X" + letters59.substr(1)}},
		{letters59 + "abcdefghij!\n", letters59 + "abcdefghij!\n", {"abcdefghij!\n"}},
		// Carriage returns are gone before the limit counts.
		{"Q\r" + letters59.substr(1) + "\r\n", "Q" + letters59.substr(1) + "\n",
		 {"Q" + letters59.substr(1)}},
		// The first of them lies in the first or the second half of a
		// block after a block of plain text.
		{plain_words(20) + "\x1a" + plain_words(20), plain_words(20), {}},
		{plain_words(26) + "\r\nB\x1a" + plain_words(20), plain_words(26) + "\nB", {"B"}},
	};
	for (const auto &c : cases) {
		write(c.bytes);
		for (scan_path scan : running_paths())
			for (size_t room : {smallest_room, smallest_room + 1, smallest_room + 37, text_room}) {
				EXPECT_EQ(read_all(59, room, 'a', 'z', scan), (reading{c.text, c.bad, false}))
					<< '"' << c.bytes << "\", room " << room << ", path "
					<< static_cast<int>(scan);
			}
	}
}

// Lines of every length around the limit and the scan's blocks, with
// carriage returns, byte 0 and bytes from 128 on here and there, read with
// buffers and limits small and large.
TEST_F(TextFile, AgreesWithModel)
{
	std::string bytes;
	const char alphabet[] = "abcdefghijklmnopqrstuvwxyz\r\0\xe9Z 9";
	for (int line = 0; line < 400; line++) {
		for (int i = 0; i < line % 150; i++) {
			bool bad = (line * 31 + i) % 53 == 0;
			bytes += alphabet[bad ? 26 + (line + i) % 6 : (line * 7 + i * 3) % 27];
		}
		bytes += line % 5 ? "\n" : "\r\n";
	}
	write(bytes + "Tail\x1a" "after\n");
	for (scan_path scan : running_paths())
		for (size_t limit : {1, 2, 5, 59, 63, 64, 65, 130})
			for (size_t room : {limit + 1, limit + 3, size_t{4096}})
				for (auto range : {std::pair<int, int>{'a', 'z'}, {0, 255}, {'b', 'b'}, {128, 255}})
					EXPECT_EQ(read_all(limit, room, range.first, range.second, scan),
					          model(bytes + "Tail", limit, range.first, range.second))
						<< "limit " << limit << ", room " << room << ", range "
						<< range.first << "-" << range.second << ", path "
						<< static_cast<int>(scan);
}

// Blocks whose pieces are all bad, some with carriage returns, some cut.
TEST_F(TextFile, BlocksOfBadPieces)
{
	std::string bytes;
	for (int line = 0; line < 300; line++)
		bytes += std::string(1 + line % 13, 'A' + line % 26) + (line % 7 ? "\n" : "\r\n")
		         + (line % 50 ? "" : std::string(130, 'Q'));
	write(bytes);
	for (scan_path scan : running_paths())
		for (size_t room : {smallest_room, size_t{4096}})
			EXPECT_EQ(read_all(59, room, 'a', 'z', scan), model(bytes, 59, 'a', 'z'))
				<< "room " << room << ", path " << static_cast<int>(scan);
}

// Blocks where most pieces are bad and one or two good, among them the
// piece begun before the block, the last, or one between: the good ones
// must leave no byte in a block's copy.
TEST_F(TextFile, BlocksOfMostlyBadPieces)
{
	for (int good_every : {3, 4, 5, 7, 11}) {
		std::string bytes;
		for (int line = 0; line < 500; line++) {
			std::string word(1 + line * 7 % 12, 'a' + line % 26);
			if (line % good_every != 0)
				word[line % word.size()] = 'A' + line % 26;
			bytes += word + (line % 9 ? "\n" : "\r\n");
		}
		write(bytes);
		for (scan_path scan : running_paths())
			for (size_t limit : {5, 59, 100})
				EXPECT_EQ(read_all(limit, 4096, 'a', 'z', scan), model(bytes, limit, 'a', 'z'))
					<< "a good line in " << good_every << ", limit " << limit << ", path "
					<< static_cast<int>(scan);
	}
}

TEST_F(TextFile, LineLongerThanTheBuffer)
{
	std::string line = std::string(1000, 'x') + "Y" + std::string(3000, 'x');
	write(line + "\n" + line);
	for (scan_path scan : running_paths())
		EXPECT_EQ(read_all(59, smallest_room, 'a', 'z', scan),
		          model(line + "\n" + line, 59, 'a', 'z'));
}

TEST(TextFileOpen, MissingFileAndDirectoryFail)
{
	text_buffer<smallest_room> buffer;
	text_file file;
	EXPECT_FALSE(open_text_file(&file, "/nonexistent/word.lst", 59, &buffer));
	EXPECT_FALSE(open_text_file(&file, "/tmp", 59, &buffer));
}

// A limit the room can't hold would make a full buffer look like the end
// of the file; a limit of 0 would cut no piece.
TEST(TextFileOpen, LimitMustFitTheRoom)
{
#ifdef NDEBUG
	GTEST_SKIP() << "assertions are off";
#else
	text_buffer<smallest_room> buffer;
	text_file file;
	for (size_t limit : {size_t{0}, smallest_room, smallest_room + 1})
		EXPECT_DEATH(open_text_file(&file, "/dev/null", limit, &buffer), "limit") << limit;
#endif
}

TEST(TextFileRead, ReadErrorIsReported)
{
	EXPECT_EQ(read_file("/proc/self/mem", 59, smallest_room),
	          (reading{"", {}, true}));
}

// A signal that comes while a read waits: its handler leaves a byte in the
// pipe, and the read, interrupted, must try again to get it.
int signal_pipe[2];

void write_to_pipe(int)
{
	ssize_t written = write(signal_pipe[1], "x", 1);
	(void)written;
}

TEST(FileRead, InterruptedReadIsTriedAgain)
{
	ASSERT_EQ(pipe(signal_pipe), 0);
	struct sigaction action = {}, before;
	action.sa_handler = write_to_pipe;  // and no SA_RESTART
	ASSERT_EQ(sigaction(SIGALRM, &action, &before), 0);
	itimerval soon = {{0, 0}, {0, 20000}};
	ASSERT_EQ(setitimer(ITIMER_REAL, &soon, nullptr), 0);

	char byte = 0;
	EXPECT_EQ(file_read(signal_pipe[0], &byte, 1), 1);
	EXPECT_EQ(byte, 'x');

	sigaction(SIGALRM, &before, nullptr);
	close(signal_pipe[0]);
	close(signal_pipe[1]);
}

}  // namespace
