#pragma once

#include <unicode/locid.h>

namespace partiscope {

/// The user's locale for one category, such as "LC_TIME". ICU's default is that of the messages, whatever it is used
/// for.
icu::Locale UserLocale(const char* category);

} // namespace partiscope
