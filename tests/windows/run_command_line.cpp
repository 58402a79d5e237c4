// Starts a Windows program with the command line that a file holds, byte
// for byte, on the same standard handles, and ends with its exit status.
// The tests need it to hand a program a command line as it was typed:
// wine makes one of its own arguments by quoting each.
//
// usage: run_command_line FILE
#include <stdio.h>
#include <windows.h>

namespace {

// Windows' limit on a command line, its terminating byte included.
constexpr size_t command_line_max = 32767;
// The status of a command line that could not be read or run.
constexpr int status_failed = 126;

// Room for one byte too many, to tell a line that is too long.
char command_line[command_line_max + 1];

// Reads FILE into command_line; gives false when it can't, or when it
// holds a longer line than Windows takes.
bool read_command_line(const char *name)
{
	FILE *file = fopen(name, "rb");
	if (!file)
		return false;
	size_t length = fread(command_line, 1, sizeof command_line, file);
	bool read = !ferror(file);
	fclose(file);
	if (!read || length == sizeof command_line)
		return false;
	command_line[length] = '\0';
	return true;
}

}  // namespace

int main(int argc, char *argv[])
{
	if (argc != 2 || !read_command_line(argv[1])) {
		fputs("run_command_line: no command line to run\n", stderr);
		return status_failed;
	}
	STARTUPINFOA startup = {};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
	startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION started;
	if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
	                    &started)) {
		fprintf(stderr, "run_command_line: cannot start it: error %lu\n", GetLastError());
		return status_failed;
	}
	DWORD status;
	if (WaitForSingleObject(started.hProcess, INFINITE) != WAIT_OBJECT_0 ||
	    !GetExitCodeProcess(started.hProcess, &status)) {
		fprintf(stderr, "run_command_line: no exit status: error %lu\n", GetLastError());
		return status_failed;
	}
	CloseHandle(started.hThread);
	CloseHandle(started.hProcess);
	return static_cast<int>(status);
}
