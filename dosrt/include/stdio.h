// The DOS runtime's <stdio.h>: standard output and standard error in text
// mode, as far as the programs use them.
#ifndef DOSRT_STDIO_H
#define DOSRT_STDIO_H

#include <stddef.h>

#define EOF (-1)

typedef struct dos_stream FILE;

extern "C" {

extern FILE *const stdout;
extern FILE *const stderr;

// Formats %s alone, all that the programs use.
int printf(const char *format, ...);
int putchar(int c);
int fputs(const char *text, FILE *stream);
size_t fwrite(const void *data, size_t size, size_t count, FILE *stream);
int fflush(FILE *stream);
int fclose(FILE *stream);
int ferror(FILE *stream);

}

#endif
