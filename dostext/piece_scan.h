// Finding the pieces of a text that hold a byte outside the words.
//
// The scan takes the runs of a file's bytes, as the reader hands them out,
// and gives the same answer along each of its paths: the bad pieces, one
// by one or copied, and what of the run is left for the next. Each path
// applies the rules of DOS text (pieces.h) to the bytes itself, in place.
#ifndef PIECE_SCAN_H
#define PIECE_SCAN_H

#include <stddef.h>

#include "pieces.h"
#include "text_reader.h"

// Whether this build has the path and this processor runs it.
bool scan_path_runs(scan_path path);

// The fastest path that runs here.
scan_path fastest_scan_path();

// Starts a scan of the run, along the path, for the rule, which is the
// same at every call on a scan and on every run of a file. Its limit must
// be above 0 and below the reader's room, so that a piece begun at the end
// of a run leaves room for more. The run's bytes and its padding are the
// scan's to change.
void start_piece_scan(piece_scan *scan, const piece_rule &rule, scan_path path,
                      const text_run &run);

// Gives true and the next piece holding a byte outside the words, or false
// when the run holds no more.
bool next_piece_outside(piece_scan *scan, const piece_rule &rule, const char **piece,
                        size_t *length);

// Copies the pieces holding a byte outside the words, each followed by a
// line feed, to out, while [out, out_end) holds copy_margin(limit) bytes,
// as it must at the call; gives the end of what it wrote. It may write
// past that end, never past out_end. The pieces next_piece_outside handed
// out are not copied again.
char *copy_pieces_outside(piece_scan *scan, const piece_rule &rule, char *out, char *out_end);

#endif
