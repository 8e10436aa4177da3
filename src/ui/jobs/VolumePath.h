#pragma once

#include <string>
#include <string_view>

namespace partiscope {

constexpr const char* RootPath = "\\";

inline std::string WithBackslash(std::string_view path) {
    return std::string(path).append(path.ends_with('\\') ? "" : "\\");
}

struct ParentAndName {
    /// With its trailing backslash; empty for the root, which has no parent.
    std::string Parent;
    std::string Name;
};

inline ParentAndName SplitFolderPath(std::string_view path) {
    path.remove_suffix(path.ends_with('\\') ? 1 : 0);
    const std::size_t name = path.rfind('\\') + 1;
    return {std::string(path.substr(0, name)), std::string(path.substr(name))};
}

} // namespace partiscope
