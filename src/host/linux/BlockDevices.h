#pragma once

#include "host/Disks.h"

namespace partiscope::host {

/// A whole disk as sysfs describes it, which anyone may read.
struct BlockDevice {
    std::filesystem::path Node;
    Geometry Layout;
    std::string Vendor;
    std::string Model;
    std::string Revision;
};

/// Fixed disks come first. RAM disks, optical drives and devices without a medium are left out.
std::vector<BlockDevice> ListBlockDevices();

/// The geometry of the disk or partition behind a device node.
Result<Geometry> DeviceGeometry(const std::filesystem::path& node);

/// Follows a file or a device node down to the file or medium that keeps its bytes.
std::optional<Place> Locate(const std::filesystem::path& path);

} // namespace partiscope::host
