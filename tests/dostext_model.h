// What DOS text mode and reads of a line at a time make of a file's bytes,
// written plainly, one byte at a time: the model that the tests and the
// fuzz target hold the reader and the scan to.
#ifndef DOSTEXT_MODEL_H
#define DOSTEXT_MODEL_H

#include <stddef.h>

#include <string>
#include <vector>

// The pieces of bytes: every carriage return dropped, the text ended at
// the first Ctrl-Z, and cut after each line feed and at limit bytes. Where
// a read error cut the bytes short, the piece they end in, unless a Ctrl-Z
// ended it, is no piece: the read that would have ended it failed.
inline std::vector<std::string> dos_text_pieces(const std::string &bytes, size_t limit,
                                                bool cut_short = false)
{
	std::vector<std::string> pieces;
	std::string piece;
	for (char c : bytes) {
		if (c == '\x1a') {
			cut_short = false;
			break;
		}
		if (c == '\r')
			continue;
		piece += c;
		if (c == '\n' || piece.size() == limit) {
			pieces.push_back(piece);
			piece.clear();
		}
	}
	if (!piece.empty() && !cut_short)
		pieces.push_back(piece);
	return pieces;
}

// Whether the piece holds a byte outside [first, last] other than a line
// feed.
inline bool holds_outside_byte(const std::string &piece, unsigned char first, unsigned char last)
{
	for (unsigned char c : piece) {
		if (c != '\n' && (c < first || c > last))
			return true;
	}
	return false;
}

#endif
