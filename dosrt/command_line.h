// Splitting the DOS command tail into the argument vector.
#ifndef DOSRT_COMMAND_LINE_H
#define DOSRT_COMMAND_LINE_H

#include <stddef.h>

// Splits tail[0, length) into arguments: blanks and tabs separate them, a
// run of them counting as one; every double quote ends the argument in
// progress and opens or closes a quoted part, whose blanks and tabs belong
// to the argument, and a quote left open runs to the end; a backslash
// directly before a double quote stands for a double quote. An argument is
// never empty, so an empty pair of quotes yields none. A byte 0 ends the
// tail.
//
// The arguments go to text, each ended by a NUL, which needs length + 1
// bytes; pointers to them go to argv, at most max_args of them, followed
// by a null pointer. Gives their count.
int split_command_tail(const char *tail, size_t length, char *text, char **argv, int max_args);

#endif
