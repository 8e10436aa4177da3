#include "foundation/Masks.h"

#include "foundation/Unicode.h"

#include <algorithm>
#include <optional>

namespace partiscope {

bool WildMatch(std::u32string_view name, std::u32string_view mask) {
    // Only the latest star ever has to take more of the name, which keeps the time at name × mask.
    std::optional<std::size_t> afterStar;
    std::size_t starEnd = 0;
    std::size_t m = 0;
    for (std::size_t n = 0; n < name.size();) {
        if (m < mask.size() && mask[m] == U'*') {
            // A question mark right after a star asks for nothing more.
            m = std::min(mask.find_first_not_of(U"*?", m), mask.size());
            afterStar = m;
            starEnd = n;
        } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (afterStar) {
            m = *afterStar;
            n = ++starEnd;
        } else {
            return false;
        }
    }
    return m == mask.size() || (mask[m] == U'*' && mask.find_first_not_of(U"*?", m) == std::u32string_view::npos);
}

MaskList::MaskList(std::string_view masks) {
    for (std::size_t start = 0; start < masks.size();) {
        const std::size_t end = std::min(masks.find(';', start), masks.size());
        if (end > start)
            masks_.push_back(FoldCase(masks.substr(start, end - start)));
        start = end + 1;
    }
}

bool MaskList::Matches(std::string_view name) const {
    const std::u32string folded = FoldCase(name);
    return std::ranges::any_of(masks_, [&](const std::u32string& mask) { return WildMatch(folded, mask); });
}

} // namespace partiscope
