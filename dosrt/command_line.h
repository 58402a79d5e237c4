// The DOS command line: the command tail in the program segment prefix,
// and its splitting into the argument vector.
#ifndef DOSRT_COMMAND_LINE_H
#define DOSRT_COMMAND_LINE_H

#include <stddef.h>

// The command tail of the program segment prefix: a length byte at 0x80,
// the characters from 0x81, ended by a carriage return.
constexpr size_t tail_length_offset = 0x80;
constexpr size_t tail_offset = 0x81;
constexpr size_t tail_max = 127;

// Every argument takes a character and a separator, but the last.
constexpr int tail_max_args = (tail_max + 1) / 2;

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

// Splits the command tail of the program segment prefix psp[0, 0x100):
// text needs tail_max + 1 bytes, argv room for tail_max_args + 1 pointers.
int split_program_arguments(const char *psp, char *text, char **argv);

#endif
