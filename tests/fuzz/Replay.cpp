// Stands in for libFuzzer: gives the target each of the files named, once.

#include "Target.h"

#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    partiscope::Require(argc > 1, "there are inputs");
    for (int i = 1; i < argc; ++i) {
        std::cerr << argv[i] << '\n';
        std::ifstream file(argv[i], std::ios::binary);
        partiscope::Require(file.is_open(), "the input can be read");
        const std::vector<std::uint8_t> input(std::istreambuf_iterator<char>(file), {});
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
