#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace partiscope {

/// "*" stands for any run of characters, the empty one included, and "?" for one. Case counts.
bool WildMatch(std::u32string_view name, std::u32string_view mask);

/// Masks separated by ";", matched without regard to case. An empty mask matches nothing.
class MaskList {
public:
    explicit MaskList(std::string_view masks);
    bool Matches(std::string_view name) const;

private:
    std::vector<std::u32string> masks_;
};

inline bool MatchesMaskList(std::string_view name, std::string_view masks) {
    return MaskList(masks).Matches(name);
}

} // namespace partiscope
