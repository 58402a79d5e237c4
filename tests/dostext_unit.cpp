// The reader and the piece scan: the bytes as read, carriage returns,
// Ctrl-Z, pieces, and every boundary of the buffer and of the scan's
// blocks, along every path of the scan, each held to one model.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "dostext_model.h"
#include "file_io.h"
#include "piece_scan.h"
#include "text_reader.h"
#include "wordlint.h"

namespace {

using pieces = std::vector<std::string>;

struct reading {
	std::string report;  // the pieces the scan found, each followed by a line feed
	bool failed;         // a read error ended it
	bool operator==(const reading &o) const { return report == o.report && failed == o.failed; }
};

std::ostream &operator<<(std::ostream &os, const reading &r)
{
	return os << "report \"" << r.report << '"' << (r.failed ? ", failed" : "");
}

std::string joined(const pieces &found)
{
	std::string report;
	for (const auto &piece : found)
		report += piece + "\n";
	return report;
}

// The DOS text of the bytes, as the model reads it.
std::string model_text(const std::string &bytes)
{
	std::string text;
	for (const std::string &piece : dos_text_pieces(bytes, 59))
		text += piece;
	return text;
}

// What the model makes of the bytes: the pieces holding a byte outside
// [first, last] but line feeds.
reading model(const std::string &bytes, size_t limit, unsigned char first, unsigned char last)
{
	reading r{"", false};
	for (const std::string &piece : dos_text_pieces(bytes, limit)) {
		if (holds_outside_byte(piece, first, last))
			r.report += piece + "\n";
	}
	return r;
}

// The paths of the scan that run here.
std::vector<scan_path> running_paths()
{
	std::vector<scan_path> paths;
	for (scan_path path : every_scan_path)
		if (scan_path_runs(path))
			paths.push_back(path);
	return paths;
}

// How the pieces are taken from the scan: one by one, or copied in one go
// with a line feed after each.
enum class taking { one_by_one, copied };

// The pieces the scan finds in the run it has in hand, each followed by a
// line feed.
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
	std::vector<char> room(copy_margin(rule.limit) + 7);
	while (!scan_finished(scan)) {
		char *end = copy_pieces_outside(scan, rule, room.data(), room.data() + room.size());
		report.append(room.data(), end);
	}
	return report;
}

// Every run of the file, read with room for that much text, and the
// pieces the scan finds in them along the path.
reading read_file(const char *path, size_t limit, size_t room, unsigned char first = 'a',
                  unsigned char last = 'z', scan_path scan_path = fastest_scan_path(),
                  taking how = taking::copied)
{
	std::vector<char> buffer(room + text_padding);
	const piece_rule rule = {limit, classify_bytes(first, last)};
	text_file file;
	EXPECT_TRUE(open_text_file(&file, path, buffer.data(), room));
	reading r{"", false};
	text_bytes left = {};
	text_run run;
	int result;
	while ((result = read_text(&file, left, &run)) > 0) {
		piece_scan scan;
		start_piece_scan(&scan, rule, scan_path, run);
		r.report += scan_run(&scan, rule, how);
		scan_end end = end_of_scan(&scan);
		EXPECT_TRUE(end.left.length < limit) << end.left.length;
		EXPECT_TRUE(!run.last || end.left.length == 0);
		if (end.text_ended)
			break;
		left = end.left;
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
	// Checks what every path, taking the pieces every way, reads of the
	// file with each room against what it should.
	void check_reads(const reading &wanted, size_t limit, const std::vector<size_t> &rooms,
	                 unsigned char first = 'a', unsigned char last = 'z')
	{
		for (scan_path scan : running_paths())
			for (taking how : {taking::one_by_one, taking::copied})
				for (size_t room : rooms)
					EXPECT_EQ(read_file(path.c_str(), limit, room, first, last, scan, how), wanted)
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
		EXPECT_EQ(model_text(c.bytes), c.text);
		write(c.bytes);
		check_reads({joined(c.bad), false}, 59,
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
		check_reads({joined({line}), false}, limit, {4096});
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

// The first run of the file at path, read with room for 4096 bytes.
struct first_run {
	std::vector<char> buffer = std::vector<char>(4096 + text_padding);
	text_file file;
	text_run run;
	explicit first_run(const std::string &path)
	{
		EXPECT_TRUE(open_text_file(&file, path.c_str(), buffer.data(), 4096));
		EXPECT_EQ(read_text(&file, {}, &run), 1);
	}
	~first_run() { close_text_file(&file); }
};

// A copy into a byte more than the room it wants stops as soon as it has
// copied any: after the bad pieces of a block of the scan on a path for
// SIMD, after one piece on the portable path. The next copy goes on from
// there. So a terminal gets the report as the pieces are found.
TEST_F(TextFile, CopyIntoTheLeastRoomStops)
{
	static_assert(4 * 16 == scan_block, "a block of pieces is a block of the scan");
	write(block_of_pieces({}) + block_of_pieces({0, 5, 15}) + block_of_pieces({}) +
	      block_of_pieces({3, 4}) + block_of_pieces({}));
	for (scan_path path_taken : running_paths()) {
		first_run first(path);
		piece_scan scan;
		start_piece_scan(&scan, word_pieces, path_taken, first.run);
		std::vector<char> room(copy_margin(piece_limit) + 1);
		std::vector<std::string> copies;
		for (int calls = 0; calls < 10 && !scan_finished(&scan); calls++) {
			char *end = copy_pieces_outside(&scan, word_pieces, room.data(), room.data() + room.size());
			if (end != room.data())
				copies.emplace_back(room.data(), end);
		}
		EXPECT_TRUE(scan_finished(&scan));

		const std::string bad = "Abc\n\n";
		std::vector<std::string> wanted = {bad + bad + bad, bad + bad};
		if (path_taken == scan_path::portable)
			wanted.assign(5, bad);
		EXPECT_EQ(copies, wanted) << "path " << static_cast<int>(path_taken);
	}
}

// With less room than its margin a copy would copy nothing, and its
// caller, waiting for the scan to finish, would wait for ever.
TEST_F(TextFile, CopyWithoutItsMarginIsRefused)
{
	write("Abc\n");
	for (scan_path path_taken : running_paths()) {
		first_run first(path);
		piece_scan scan;
		start_piece_scan(&scan, word_pieces, path_taken, first.run);
		std::vector<char> room(copy_margin(piece_limit) - 1);
		EXPECT_DEATH(copy_pieces_outside(&scan, word_pieces, room.data(), room.data() + room.size()),
		             "copy_margin")
			<< "path " << static_cast<int>(path_taken);
	}
}

// A limit of 0 would cut no piece; one the reader's room can't hold
// would leave a piece begun that fills the buffer, with no room to read
// the rest of it.
TEST_F(TextFile, LimitMustFitTheRoom)
{
	write(std::string(200, 'a'));
	for (scan_path path_taken : running_paths()) {
		text_buffer<smallest_room> buffer;
		text_file file;
		text_run run;
		ASSERT_TRUE(open_text_file(&file, path.c_str(), buffer.bytes, smallest_room));
		ASSERT_EQ(read_text(&file, {}, &run), 1);
		piece_scan scan;
		EXPECT_DEATH(start_piece_scan(&scan, {0, word_pieces.classes}, path_taken, run), "limit");
		const piece_rule too_long = {smallest_room + 1, word_pieces.classes};
		start_piece_scan(&scan, too_long, path_taken, run);
		const char *piece;
		size_t length;
		EXPECT_FALSE(next_piece_outside(&scan, too_long, &piece, &length));
		EXPECT_DEATH(read_text(&file, end_of_scan(&scan).left, &run), "room")
			<< "path " << static_cast<int>(path_taken);
		close_text_file(&file);
	}
}

// The reader hands out the file's bytes as they are, the bytes its taker
// leaves first, with the padding after them, until the file ends.
TEST_F(TextFile, ReaderHandsOutTheBytesAsTheyAre)
{
	std::string bytes;
	for (int i = 0; i < 20000; i++)
		bytes += static_cast<char>(i * 7919 % 251);  // every byte but a few
	bytes += "\r\n\x1a" + std::string(1, '\0') + "end";
	write(bytes);
	for (size_t room : {smallest_room, size_t{4096}, size_t{3 * 4096 + 11}}) {
		SCOPED_TRACE(room);
		std::vector<char> buffer(room + text_padding);
		text_file file;
		ASSERT_TRUE(open_text_file(&file, path.c_str(), buffer.data(), room));
		std::string taken, left;
		text_run run;
		bool last = false;
		for (int reads = 0; read_text(&file, {buffer.data() + 7, left.size()}, &run) > 0; reads++) {
			ASSERT_FALSE(last);
			last = run.last;
			std::string got(run.bytes, run.length);
			EXPECT_EQ(got.substr(0, left.size()), left);
			EXPECT_TRUE(run.bytes + run.length + text_padding <= buffer.data() + room + text_padding);
			// Some of the bytes are left for the next run, as a scan
			// leaves a piece begun; at the end of the file, none.
			size_t leave = run.last ? 0 : reads * 13 % (room / 2);
			if (leave > run.length)
				leave = run.length;
			taken += got.substr(0, run.length - leave);
			left = got.substr(run.length - leave);
			memmove(buffer.data() + 7, run.bytes + run.length - leave, leave);
		}
		EXPECT_EQ(taken + left, bytes);
		EXPECT_EQ(close_text_file(&file), 0);
	}
}

TEST(TextFileOpen, MissingFileAndDirectoryFail)
{
	text_buffer<smallest_room> buffer;
	text_file file;
	EXPECT_FALSE(open_text_file(&file, "/nonexistent/word.lst", buffer.bytes, smallest_room));
	EXPECT_FALSE(open_text_file(&file, "/tmp", buffer.bytes, smallest_room));
}

TEST(TextFileRead, ReadErrorIsReported)
{
	for (scan_path scan : running_paths())
		EXPECT_EQ(read_file("/proc/self/mem", 59, smallest_room, 'a', 'z', scan), (reading{"", true}));
}

}  // namespace
