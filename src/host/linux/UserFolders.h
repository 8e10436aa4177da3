#pragma once

#include <cstdlib>
#include <filesystem>

namespace partiscope::host {

/// Empty for a user without a home.
inline std::filesystem::path HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? home : "";
}

/// A freedesktop.org base directory: the one in `variable`, or else `fallback` under the home folder.
/// Empty for a user without a home.
inline std::filesystem::path UserFolder(const char* variable, const char* fallback) {
    if (const char* folder = std::getenv(variable); folder != nullptr && folder[0] == '/')
        return folder;
    return HomeFolder().empty() ? HomeFolder() : HomeFolder() / fallback;
}

} // namespace partiscope::host
