// The DOS runtime's <assert.h>: a failed assertion ends the program with
// a message on standard error.
#ifndef DOSRT_ASSERT_H
#define DOSRT_ASSERT_H

extern "C" [[noreturn]] void assertion_failed(const char *condition);

#ifdef NDEBUG
#define assert(condition) ((void)0)
#else
#define assert(condition) ((condition) ? (void)0 : assertion_failed(#condition))
#endif

#endif
