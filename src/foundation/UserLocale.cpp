#include "foundation/UserLocale.h"

#include <cstdlib>
#include <string>

namespace partiscope {

icu::Locale UserLocale(const char* category) {
    std::string name;
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        if (const char* value = std::getenv(variable); name.empty() && value != nullptr)
            name = value;
    }
    name = name.substr(0, name.find_first_of(".@"));
    // ICU's own form of the "C" locale orders by character code, which can never ignore case.
    return icu::Locale::createCanonical(name.empty() || name == "C" || name == "POSIX" ? "en_US" : name.c_str());
}

} // namespace partiscope
