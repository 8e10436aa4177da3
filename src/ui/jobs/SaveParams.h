#pragma once

#include "fs/FileSystem.h"

namespace partiscope {

/// The choices of the save dialog. The save loop uses only `OutDir` and `SaveDirs`.
struct TSaveParams {
    enum Family : int { Windows9x = 0, WindowsNT = 1, NotKnown = 2 };

    std::string OutDir;
    Family DeletedUnder = Windows9x;
    TFatReadMode Method = frmContiguous;
    /// Whether folders are recreated. Otherwise all their files land in `OutDir` itself.
    bool SaveDirs = false;
    bool UseSignatures = false;
};

} // namespace partiscope
