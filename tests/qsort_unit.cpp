// The DOS runtime's general sort as charorder calls it: the bytes of its
// argument, one byte an element, with compare_bytes. They come out in
// ascending order of their unsigned values, every one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "charorder.h"

#include "dosrt_host_names.h"
#include "include/stdlib.h"

namespace {

std::string sorted_on_dos(std::string bytes)
{
	qsort(&bytes[0], bytes.size(), 1, compare_bytes);
	return bytes;
}

std::string in_byte_order(std::string bytes)
{
	std::sort(bytes.begin(), bytes.end(),
	          [](unsigned char a, unsigned char b) { return a < b; });
	return bytes;
}

TEST(Qsort, SortsBytesWithCompareBytes)
{
	std::string every_byte;
	for (int c = 255; c >= 0; c--)
		every_byte += static_cast<char>(c);
	std::string twice_shuffled = every_byte + every_byte;
	std::shuffle(twice_shuffled.begin(), twice_shuffled.end(), std::mt19937(7));
	// Reversed, sorted already, and shuffled; then every length up to a
	// few levels of the heap, of a few values, so with many repeats.
	std::vector<std::string> cases = {
		every_byte, in_byte_order(every_byte), twice_shuffled, in_byte_order(twice_shuffled),
		"Banana", "hello world",
	};
	const char values[] = "\x01\x7f\x80\xff" "ab";
	std::mt19937 random(3);
	for (size_t length = 0; length < 200; length++) {
		std::string bytes;
		for (size_t i = 0; i < length; i++)
			bytes += values[random() % (sizeof values - 1)];
		cases.push_back(bytes);
	}
	for (const std::string &bytes : cases)
		EXPECT_EQ(sorted_on_dos(bytes), in_byte_order(bytes)) << '"' << bytes << '"';
}

}  // namespace
