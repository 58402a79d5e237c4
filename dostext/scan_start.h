// What the reader and the scan tell each other: the reader starts the scan
// of each run it hands out, and the portable path's scan tells the reader
// where its run ended: in a piece begun, or in a Ctrl-Z, which ends the
// text.
#ifndef SCAN_START_H
#define SCAN_START_H

#include "dostext.h"
#include "scan_kernel.h"

// Whether the scan takes the file's bytes as they are and applies the
// rules of DOS text itself; else the reader applies them as it reads. A
// build without SIMD, as the DOS one, has the portable path alone.
inline bool scan_takes_bytes_as_read(scan_path path)
{
#ifdef SCAN_BLOCK_PATHS
	return path == scan_path::portable;
#else
	(void)path;
	return true;
#endif
}

// Starts a scan of run[0, length), which read_pieces hands out of file.
void start_piece_scan(piece_scan *scan, const piece_rule &rule, text_file *file, char *run,
                      size_t length);

// The portable path's scan of the last run, which was not the text's last,
// ended in a piece begun there: the next run begins with that piece.
void keep_text_from(text_file *file, const char *piece);

// The scan met a Ctrl-Z in the last run: the text ends there.
void end_text_at_mark(text_file *file);

#endif
