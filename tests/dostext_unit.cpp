// The DOS text reader and the piece scan: carriage returns, Ctrl-Z,
// pieces, and every boundary of the buffer and of the scan's blocks.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "dostext.h"
#include "dostext_model.h"
#include "file_io.h"
#include "wordlint.h"

namespace {

using pieces = std::vector<std::string>;

struct reading {
	std::string text;    // the runs, one after another, where the reader cleans them
	std::string report;  // the pieces the scan found, each followed by a line feed
	bool failed;         // a read error ended it
	bool operator==(const reading &o) const
	{
		return text == o.text && report == o.report && failed == o.failed;
	}
};

std::ostream &operator<<(std::ostream &os, const reading &r)
{
	return os << "text \"" << r.text << "\", report \"" << r.report << '"'
	          << (r.failed ? ", failed" : "");
}

std::string joined(const pieces &found)
{
	std::string report;
	for (const auto &piece : found)
		report += piece + "\n";
	return report;
}

// What the model makes of the bytes: the text, and the pieces holding a
// byte outside [first, last] but line feeds.
reading model(const std::string &bytes, size_t limit, unsigned char first, unsigned char last)
{
	reading r{"", "", false};
	for (const std::string &piece : dos_text_pieces(bytes, limit)) {
		r.text += piece;
		if (holds_outside_byte(piece, first, last))
			r.report += piece + "\n";
	}
	return r;
}

// The paths of the scan that run here.
std::vector<scan_path> running_paths()
{
	std::vector<scan_path> paths;
	for (scan_path path : {scan_path::portable, scan_path::ssse3, scan_path::avx2})
		if (scan_path_runs(path))
			paths.push_back(path);
	return paths;
}

// How the pieces are taken from the scan: one by one, or copied in one go
// with a line end after each, as DOS text too where the path writes it.
enum class taking { one_by_one, copied, copied_as_dos_text };

std::vector<taking> ways_to_take(scan_path path)
{
	if (path == scan_path::portable)
		return {taking::one_by_one, taking::copied, taking::copied_as_dos_text};
	return {taking::one_by_one, taking::copied};
}

// The pieces the scan finds in the run it has in hand, each followed by a
// line feed. A copy in DOS text must hold them with CR LF for a line
// feed: a piece holds no carriage return.
std::string scan_run(piece_scan *scan, const piece_rule &rule, taking how)
{
	std::string report;
	if (how == taking::one_by_one) {
		const char *piece;
		size_t length;
		while (next_piece_outside(scan, rule, &piece, &length))
			report.append(piece, length) += "\n";
		return report;
	}
	line_ends ends = how == taking::copied ? line_ends::unix_text : line_ends::dos_text;
	std::vector<char> room(copy_margin(rule.limit) + 7);
	while (!scan_finished(scan)) {
		char *end = copy_pieces_outside(scan, rule, room.data(), room.data() + room.size(), ends);
		report.append(room.data(), end);
	}
	if (how == taking::copied_as_dos_text) {
		std::string unix_text;
		for (size_t i = 0; i < report.size(); i++) {
			if (report[i] == '\n') {
				EXPECT_TRUE(i > 0 && report[i - 1] == '\r') << report;
			}
			if (report[i] != '\r')
				unix_text += report[i];
		}
		return unix_text;
	}
	return report;
}

// Every run of the file, read with room for that much text along the
// path, and the pieces the scan finds in them. The portable path's runs
// hold the bytes as read, which its scan rewrites: only the others'
// hold the text.
reading read_file(const char *path, size_t limit, size_t room, unsigned char first = 'a',
                  unsigned char last = 'z', scan_path scan_path = fastest_scan_path(),
                  taking how = taking::copied)
{
	std::vector<char> buffer(room + scan_padding);
	const piece_rule rule = {limit, classify_bytes(first, last)};
	text_file file;
	EXPECT_TRUE(open_text_file(&file, path, buffer.data(), room, scan_path));
	reading r{"", "", false};
	piece_scan scan;
	int result;
	while ((result = read_pieces(&file, rule, &scan)) > 0) {
		EXPECT_GT(scan.length, 0u);
		if (scan_path != scan_path::portable)
			r.text.append(scan.text, scan.length);
		r.report += scan_run(&scan, rule, how);
	}
	r.failed = result < 0;
	EXPECT_EQ(close_text_file(&file), 0);
	return r;
}

// What the model makes of the bytes, and the text as the path's runs
// hold it.
reading expected(const reading &model, scan_path path)
{
	reading r = model;
	if (path == scan_path::portable)
		r.text.clear();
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
	// Checks what every path, taking the pieces every way, reads of the
	// file with each room against what it should.
	void check_reads(const reading &wanted, size_t limit, const std::vector<size_t> &rooms,
	                 unsigned char first = 'a', unsigned char last = 'z')
	{
		for (scan_path scan : running_paths())
			for (taking how : ways_to_take(scan))
				for (size_t room : rooms)
					EXPECT_EQ(read_file(path.c_str(), limit, room, first, last, scan, how),
					          expected(wanted, scan))
						<< "limit " << limit << ", room " << room << ", range " << int{first}
						<< "-" << int{last} << ", path " << static_cast<int>(scan) << ", taken "
						<< static_cast<int>(how);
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
		SCOPED_TRACE(c.bytes);
		write(c.bytes);
		check_reads({c.text, joined(c.bad), false}, 59,
		            {smallest_room, smallest_room + 1, smallest_room + 37, text_room});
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
	// Limits past 255 too, which a bit index's low byte can't hold.
	for (size_t limit : {1, 2, 5, 59, 63, 64, 65, 130, 257, 300})
		for (auto range : {std::pair<int, int>{'a', 'z'}, {0, 255}, {'b', 'b'}, {128, 255}})
			check_reads(model(bytes + "Tail", limit, range.first, range.second), limit,
			            {limit + 1, limit + 3, 4096}, range.first, range.second);
}

// A bad piece that ends a block, in a piece that began in the block
// before, under a limit far past a block: every path copies it whole.
TEST_F(TextFile, LongLimitCopiesAPieceWhole)
{
	const std::string line = std::string(44, 'a') + "B" + std::string(19, 'a') + "\n";
	write(std::string(63, 'a') + "\n" + line);
	for (size_t limit : {size_t{257}, size_t{300}, size_t{513}})
		check_reads({std::string(63, 'a') + "\n" + line, joined({line}), false}, limit, {4096});
}

// Blocks whose pieces are all bad, some with carriage returns, some cut.
TEST_F(TextFile, BlocksOfBadPieces)
{
	std::string bytes;
	for (int line = 0; line < 300; line++)
		bytes += std::string(1 + line % 13, 'A' + line % 26) + (line % 7 ? "\n" : "\r\n")
		         + (line % 50 ? "" : std::string(130, 'Q'));
	write(bytes);
	check_reads(model(bytes, 59, 'a', 'z'), 59, {smallest_room, 4096});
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
		SCOPED_TRACE(good_every);
		for (size_t limit : {5, 59, 100})
			check_reads(model(bytes, limit, 'a', 'z'), limit, {4096});
	}
}

TEST_F(TextFile, LineLongerThanTheBuffer)
{
	std::string line = std::string(1000, 'x') + "Y" + std::string(3000, 'x');
	write(line + "\n" + line);
	check_reads(model(line + "\n" + line, 59, 'a', 'z'), 59, {smallest_room});
}

// A block of the scan: sixteen pieces of four bytes, those given bad.
std::string block_of_pieces(std::initializer_list<int> bad)
{
	std::string block;
	for (int piece = 0; piece < 16; piece++)
		block += "abc\n";
	for (int piece : bad)
		block[4 * piece] = 'A';
	return block;
}

// A copy into a byte more than the room it wants stops as soon as it has
// copied any: after the bad pieces of a block of the scan on a path for
// SIMD, after one piece on the portable path. The next copy goes on from
// there. So a terminal gets the report as the pieces are found.
TEST_F(TextFile, CopyIntoTheLeastRoomStops)
{
	static_assert(4 * 16 == scan_block, "a block of pieces is a block of the scan");
	write(block_of_pieces({}) + block_of_pieces({0, 5, 15}) + block_of_pieces({}) +
	      block_of_pieces({3, 4}) + block_of_pieces({}));
	for (scan_path scan : running_paths()) {
		std::vector<line_ends> forms = {line_ends::unix_text};
		if (scan == scan_path::portable)
			forms.push_back(line_ends::dos_text);
		for (line_ends ends : forms) {
			std::vector<char> buffer(4096 + scan_padding);
			text_file file;
			ASSERT_TRUE(open_text_file(&file, path.c_str(), buffer.data(), 4096, scan));
			piece_scan run;
			ASSERT_EQ(read_pieces(&file, word_pieces, &run), 1);
			std::vector<char> room(copy_margin(piece_limit) + 1);
			std::vector<std::string> copies;
			for (int calls = 0; calls < 10 && !scan_finished(&run); calls++) {
				char *end = copy_pieces_outside(&run, word_pieces, room.data(),
				                                room.data() + room.size(), ends);
				if (end != room.data())
					copies.emplace_back(room.data(), end);
			}
			EXPECT_TRUE(scan_finished(&run));
			EXPECT_EQ(read_pieces(&file, word_pieces, &run), 0);
			EXPECT_EQ(close_text_file(&file), 0);

			const std::string bad = ends == line_ends::unix_text ? "Abc\n\n" : "Abc\r\n\r\n";
			std::vector<std::string> wanted = {bad + bad + bad, bad + bad};
			if (scan == scan_path::portable)
				wanted.assign(5, bad);
			EXPECT_EQ(copies, wanted) << "path " << static_cast<int>(scan);
		}
	}
}

// With less room than its margin a copy would copy nothing, and its
// caller, waiting for the scan to finish, would wait for ever.
TEST_F(TextFile, CopyWithoutItsMarginIsRefused)
{
	write("Abc\n");
	for (scan_path scan : running_paths()) {
		text_buffer<4096> buffer;
		text_file file;
		ASSERT_TRUE(open_text_file(&file, path.c_str(), &buffer, scan));
		piece_scan run;
		ASSERT_EQ(read_pieces(&file, word_pieces, &run), 1);
		std::vector<char> room(copy_margin(piece_limit) - 1);
		EXPECT_DEATH(copy_pieces_outside(&run, word_pieces, room.data(), room.data() + room.size()),
		             "copy_margin")
			<< "path " << static_cast<int>(scan);
		close_text_file(&file);
	}
}

TEST(TextFileOpen, MissingFileAndDirectoryFail)
{
	text_buffer<smallest_room> buffer;
	text_file file;
	EXPECT_FALSE(open_text_file(&file, "/nonexistent/word.lst", &buffer));
	EXPECT_FALSE(open_text_file(&file, "/tmp", &buffer));
}

// A limit the room can't hold would make a full buffer look like the end
// of the file; a limit of 0 would cut no piece.
TEST(TextFileRead, LimitMustFitTheRoom)
{
	text_buffer<smallest_room> buffer;
	text_file file;
	piece_scan scan;
	for (size_t limit : {size_t{0}, smallest_room, smallest_room + 1}) {
		ASSERT_TRUE(open_text_file(&file, "/dev/null", &buffer));
		const piece_rule rule = {limit, word_pieces.classes};
		EXPECT_DEATH(read_pieces(&file, rule, &scan), "limit") << limit;
		close_text_file(&file);
	}
}

TEST(TextFileRead, ReadErrorIsReported)
{
	for (scan_path scan : running_paths())
		EXPECT_EQ(read_file("/proc/self/mem", 59, smallest_room, 'a', 'z', scan),
		          (reading{"", "", true}));
}

}  // namespace
