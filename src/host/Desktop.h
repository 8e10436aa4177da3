#pragma once

#include "host/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace partiscope::host {

/// A list of files being dragged to other programs' windows. A window learns the names while the pointer is over it,
/// but has no reason to look for the files before `Drop`.
class FileOffer {
public:
    virtual ~FileOffer() = default;

    /// Offers the files to the window at a place, in the screen's pixels. `time` is that of the pointer's event.
    virtual void HoverAt(int x, int y, std::uint32_t time) = 0;
    /// The window's latest answer.
    virtual bool IsAccepted() const = 0;
    /// Gives the window a moment to answer for the latest place, and returns that answer.
    virtual bool AwaitAnswer() = 0;
    /// Takes the offer back from the window.
    virtual void Withdraw() = 0;
    /// Offers the files once more where they were last offered, and drops them. False when they are not taken.
    virtual bool Drop() = 0;

    /// `Serve` answers the windows' requests, which also come after the drop. It is due when this can be read.
    virtual int Descriptor() const = 0;
    virtual void Serve() = 0;
};

/// The user's session: its sounds, its Recycle Bin and its other programs.
class Desktop {
public:
    virtual ~Desktop() = default;

    /// Returns at once. Plays the default sound when the file is missing.
    virtual void PlaySound(const std::filesystem::path& file) = 0;
    virtual void Beep() = 0;

    /// The paths that the items had before they were deleted, such as `C:\DOCS\LETTER.TXT`.
    virtual std::vector<std::string> RecycledItems() = 0;

    /// The files need not exist yet.
    virtual Result<std::unique_ptr<FileOffer>> OfferFiles(const std::vector<std::filesystem::path>& files) = 0;
};

} // namespace partiscope::host
