#pragma once

#include "host/Disks.h"
#include "host/System.h"

#include <functional>
#include <utility>

namespace partiscope {

/// The unit of partition sectors, boot-sector probes and image files.
constexpr std::uint32_t StandardSector = 512;

/// Disk ids up to here are physical disks; every higher one is opened through a path.
constexpr int LastPhysicalDiskID = 255;
constexpr bool IsPhysicalDisk(int diskID) {
    return diskID <= LastPhysicalDiskID;
}
/// The 9x family numbers disks as the BIOS does: floppies from 0, fixed disks from here.
constexpr int FirstBiosFixedDisk = 128;

using TDriveParams = host::Geometry;

/// Hides how each system family reaches its disks. Sources opened here must not outlive it.
class Drives {
public:
    /// Makes the program's folder the current one, and on the 9x family opens the sector driver.
    Drives(host::System& system, host::Disks& disks);

    bool IsNT() const { return isNT_; }
    host::Disks& Host() { return disks_; }

    host::Result<TDriveParams> GetDriveParams(int diskNumber);
    host::Result<TDriveParams> GetDriveParamsByName(const std::string& path) { return disks_.PathGeometry(path); }

    host::OpenedSource OpenPhysicalDrive(int diskNumber);
    /// `fileName` counts only for an id that is no physical disk.
    host::OpenedSource OpenSource(int diskID, const std::string& fileName);

    /// Has the system write out what it holds back for the volume, so that its sectors are up to date.
    void FlushDisk(char letter);

    /// If set, it is called before each sector of a failed read is tried again. It throws to end the read, which is
    /// the only way to stop one.
    std::function<void()> BeforeRetry;

private:
    host::System& system_;
    host::Disks& disks_;
    bool isNT_;
    std::unique_ptr<host::SectorDriver> sectorDriver_;
};

/// Puts a `BeforeRetry` in place for its life.
class RetryHook {
public:
    RetryHook(Drives& drives, std::function<void()> hook)
        : drives_(drives), previous_(std::exchange(drives.BeforeRetry, std::move(hook))) {}
    RetryHook(const RetryHook&) = delete;
    RetryHook& operator=(const RetryHook&) = delete;
    ~RetryHook() { drives_.BeforeRetry = std::move(previous_); }

private:
    Drives& drives_;
    std::function<void()> previous_;
};

/// Fills the whole buffer or fails; a source that ends too early counts as a failure.
[[nodiscard]] std::error_code ReadRaw(host::Source& source, std::uint64_t offset, std::span<std::uint8_t> buffer);

/// Reads `buffer` from `offset` again one sector at a time, after a read of the whole has failed. Sectors are those of
/// the disk, `sectorSize` bytes counted from the source's start. Each that stays bad becomes zeros, and `bad` is told
/// its number and the error. `filled` follows the bytes filled, fewer in the end where the source ends, so that it
/// tells how far the read got also when `BeforeRetry` stops it.
void RetryBySector(Drives& drives, host::Source& source, std::uint64_t offset, std::span<std::uint8_t> buffer,
                   std::uint32_t sectorSize, const std::function<void(std::uint64_t, std::error_code)>& bad,
                   std::size_t& filled);

/// The system error of a sector that does not exist.
std::error_code SectorNotFound();

} // namespace partiscope
