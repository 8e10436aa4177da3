#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace partiscope::host {

/// The user's session: its sounds and its Recycle Bin.
class Desktop {
public:
    virtual ~Desktop() = default;

    /// Returns at once. Plays the default sound when the file is missing.
    virtual void PlaySound(const std::filesystem::path& file) = 0;
    virtual void Beep() = 0;

    /// The paths that the items had before they were deleted, such as `C:\DOCS\LETTER.TXT`.
    virtual std::vector<std::string> RecycledItems() = 0;
};

} // namespace partiscope::host
