#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace partiscope {

/// Hundreds of nanoseconds since 1 January 1601; 0 means "not known".
using FileTime = std::uint64_t;

/// NTFS keeps UTC. FAT keeps whatever the clock on the wall said, which must not be shifted again.
enum class TimeBase : std::uint8_t { Utc, WallClock };

using FileTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

FileTime ToFileTime(std::chrono::sys_time<FileTimeTicks> time);

/// What the user's clock showed at that time. One that is not known, or outside the calendar, stays as it is.
FileTime ToWallClock(FileTime time, TimeBase base);

/// The local date in the user's short form; empty for 0 and for a time outside the calendar.
std::string FileTimeToDateText(FileTime time, TimeBase base = TimeBase::Utc);

} // namespace partiscope
