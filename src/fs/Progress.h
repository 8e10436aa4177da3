#pragma once

#include <functional>
#include <string>

namespace partiscope {

/// Shows a percentage and a text, and returns false once the user has asked to stop.
using TProgressCallback = std::function<bool(int percent, const std::string& text)>;

/// The percentage that ends the progress display.
constexpr int ProgressEnd = -1;

} // namespace partiscope
