// A fuzz target as a plain program: runs each file of the folders it is
// given once, so that a seed corpus guards every build, not only the
// fuzzing. A failed check aborts, as under the fuzzer.
//
// usage: TARGET FOLDER...
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz_target.h"

int main(int argc, char *argv[])
{
	int inputs = 0;
	for (int i = 1; i < argc; i++) {
		for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
			std::ifstream file(entry.path(), std::ios::binary);
			std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
			// The target gets a copy of the input's own size, as under
			// libFuzzer, so that a sanitizer sees a read one byte past
			// it; a string's terminating byte would hide it.
			std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
			memcpy(input.get(), bytes.data(), bytes.size());
			LLVMFuzzerTestOneInput(input.get(), bytes.size());
			inputs++;
		}
	}
	printf("%d inputs\n", inputs);
	return inputs > 0 ? 0 : 1;  // a corpus that isn't there is no pass
}
