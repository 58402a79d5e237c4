// wordlint: what its source and its tests share.
#ifndef WORDLINT_H
#define WORDLINT_H

#include <stddef.h>

#include "pieces.h"

// A word is written in the bytes of this range, the lower-case letters.
// The rule is written here alone: the scan, which finds the bad lines,
// takes the range, or the table of classes made of it at compile time;
// test_word, a line at a time, asks is_word_byte, and checks the scan: a
// debug build has it pass each line that the scan reports, and the tests
// compare the two.
constexpr unsigned char word_first = 'a', word_last = 'z';

constexpr bool is_word_byte(unsigned char c)
{
	return c >= word_first && c <= word_last;
}

// The most characters one read of the word file yields.
constexpr size_t piece_limit = 59;

// The pieces of a word list and the bytes of its words, a table of their
// classes made at compile time.
inline constexpr piece_rule word_pieces = {piece_limit, classify_bytes(word_first, word_last)};

// The room for text in the reading buffer: large, as it sets the speed,
// yet held in the processor's second-level cache while the scan takes its
// passes over it.
constexpr size_t text_room = 128 * 1024;

// Gives 1 when each byte of piece[0, length) is a word byte or a line
// end, 0 when any is not.
int test_word(const char *piece, size_t length);

// Prints the heading that names the file, then every bad piece of it,
// each followed by a line feed, and ends standard output; gives the run's
// exit status.
int check_word_file(const char *name);

#endif
