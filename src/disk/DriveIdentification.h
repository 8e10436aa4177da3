#pragma once

#include "host/Disks.h"

namespace partiscope {

// Each describes every device it finds in the log, and returns the names of the fixed ones in the order of their
// disk numbers.

/// For the NT family.
std::vector<std::string> ScanScsiDevices(host::Disks& disks);
/// For the 9x family.
std::vector<std::string> ScanIdeDrives(host::Disks& disks);

} // namespace partiscope
