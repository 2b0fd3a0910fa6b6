// Replays fuzz inputs through a target's LLVMFuzzerTestOneInput without
// libFuzzer: every file named on the command line, and every file inside a
// named directory (in name order).  A failed invariant or a sanitizer
// report ends the run; otherwise it prints how many inputs ran.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

bool replay_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    // An exact-size heap copy, so that a read past the input is caught;
    // like libFuzzer, never a null pointer, even for an empty input.
    uint8_t *data =
        static_cast<uint8_t *>(malloc(bytes.empty() ? 1 : bytes.size()));
    if (data == nullptr) {
        fprintf(stderr, "out of memory for %s\n", path.c_str());
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    LLVMFuzzerTestOneInput(data, bytes.size());
    free(data);
    return true;
}

// The regular files of a directory, sorted for a repeatable order.
std::vector<fs::path> inputs_of(const fs::path &dir, std::error_code &error) {
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s corpus-dir-or-file...\n", argv[0]);
        return 2;
    }
    size_t count = 0;
    for (int i = 1; i < argc; i++) {
        fs::path arg(argv[i]);
        std::error_code error;
        std::vector<fs::path> files;
        if (fs::is_directory(arg, error))
            files = inputs_of(arg, error);
        else
            files.push_back(arg);
        if (error) {
            fprintf(stderr, "cannot list %s\n", argv[i]);
            return 2;
        }
        for (const fs::path &file : files) {
            if (!replay_file(file))
                return 2;
            count++;
        }
    }
    if (count == 0) {
        fprintf(stderr, "no inputs to replay\n");
        return 2;
    }
    printf("replayed %zu inputs\n", count);
    return 0;
}
