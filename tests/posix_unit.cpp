// The host's file services, where they do more than pass a call on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include "file_io.h"

namespace {

// A signal that comes while a read waits: its handler leaves a byte in the
// pipe, and the read, interrupted, must try again to get it.
int signal_pipe[2];

void write_to_pipe(int)
{
	ssize_t written = write(signal_pipe[1], "x", 1);
	(void)written;
}

TEST(FileRead, InterruptedReadIsTriedAgain)
{
	ASSERT_EQ(pipe(signal_pipe), 0);
	struct sigaction action = {}, before;
	action.sa_handler = write_to_pipe;  // and no SA_RESTART
	ASSERT_EQ(sigaction(SIGALRM, &action, &before), 0);
	itimerval soon = {{0, 0}, {0, 20000}};
	ASSERT_EQ(setitimer(ITIMER_REAL, &soon, nullptr), 0);

	char byte = 0;
	EXPECT_EQ(file_read(signal_pipe[0], &byte, 1), 1);
	EXPECT_EQ(byte, 'x');

	sigaction(SIGALRM, &before, nullptr);
	close(signal_pipe[0]);
	close(signal_pipe[1]);
}

}  // namespace
