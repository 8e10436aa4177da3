#pragma once

#include "host/Disks.h"

namespace partiscope::host {

struct Mount {
    std::filesystem::path Point;
    /// The folder of the volume that appears at `Point`; "/" except for bind mounts.
    std::filesystem::path Root;
    /// Empty for file systems that lie on no disk or image.
    std::optional<Place> Volume;
};

/// In mounting order.
std::vector<Mount> ListMounts();

/// The mount that a path without links belongs to; null for none.
const Mount* MountOf(const std::vector<Mount>& mounts, const std::filesystem::path& realPath);

} // namespace partiscope::host
