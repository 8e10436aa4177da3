#pragma once

#include "disk/Drives.h"
#include "foundation/ByteView.h"

namespace partiscope {

// The input of the targets that read a disk: its size in sectors, then a record for each sector that is not all
// zeros. Without the empty space, a volume is small and nearly every mutation lands in one of its structures.

/// The size and the sector numbers are little-endian numbers of this many bytes.
constexpr std::size_t NumberBytes = 4;
/// A sector's number, then its content.
constexpr std::size_t RecordBytes = NumberBytes + StandardSector;
/// Set in the number of a sector that cannot be read.
constexpr std::uint32_t BadSectorFlag = 0x80000000;

} // namespace partiscope
