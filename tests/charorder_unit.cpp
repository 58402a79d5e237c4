// compare_bytes answers exactly -1, 0 or 1, and by unsigned value.
#include <gtest/gtest.h>

#include "charorder.h"

TEST(CompareBytes, EveryPair)
{
	for (int x = 0; x < 256; x++) {
		for (int y = 0; y < 256; y++) {
			char a = static_cast<char>(x), b = static_cast<char>(y);
			ASSERT_EQ(compare_bytes(&a, &b), x < y ? -1 : x > y ? 1 : 0) << x << " " << y;
		}
	}
}
