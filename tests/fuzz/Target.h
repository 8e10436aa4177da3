#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace partiscope {

/// Unlike `assert`, this holds in an optimised build too.
inline void Require(bool condition, const char* promise) {
    if (condition)
        return;
    std::cerr << "ERROR: broken promise: " << promise << '\n';
    std::abort();
}

} // namespace partiscope
