#pragma once

#include "host/Disks.h"

#include <limits>

namespace partiscope::host {

/// Opens a regular file or a block device for reading, or the stretch of it that `offset` and `length` give.
OpenedSource OpenLinuxSource(const std::filesystem::path& path, std::uint64_t offset = 0,
                             std::uint64_t length = std::numeric_limits<std::uint64_t>::max());

} // namespace partiscope::host
