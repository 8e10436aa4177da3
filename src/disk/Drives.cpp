/*
 * Gives the program one way to reach disks on both system families. On NT, calls go on to the
 * host's disks; on the 9x family they go through the sector driver that the constructor opens, and
 * DriverSource turns its single sectors into reads of any offset and length. ReadRaw reads a range
 * as a whole, and RetryBySector salvages what it can after such a read has failed.
 */
#include "disk/Drives.h"

#include "foundation/Report.h"
#include "foundation/Unicode.h"

#include <limits>

namespace partiscope {
namespace {

/// A physical disk of the 9x family, whose driver reads one sector to a request.
class DriverSource final : public host::Source {
public:
    // The buffer has at least 512 bytes even if the geometry gives no sector size, so ReadAt does
    // not divide by 0.
    DriverSource(host::SectorDriver& driver, int disk, const TDriveParams& params)
        : driver_(driver), disk_(disk), sector_(std::max<std::size_t>(params.BytesPerSector, StandardSector)),
          size_(params.TotalSectors * params.BytesPerSector) {}

    host::Result<std::size_t> ReadAt(std::uint64_t offset, MutableBytes buffer) override {
        for (std::size_t done = 0; done < buffer.size();) {
            const std::uint64_t number = (offset + done) / sector_.size();
            // The driver's sector numbers have 32 bits; wrapping round would deliver another sector.
            if (number > std::numeric_limits<std::uint32_t>::max())
                return SectorNotFound();
            if (const auto error = driver_.ReadSector(disk_, static_cast<std::uint32_t>(number), sector_))
                return error;
            // A read of 1000 bytes from offset 700 with sectors of 512 takes 324 bytes of sector 1
            // from its byte 188, all of sector 2, and 164 bytes of sector 3.
            const ByteView part = ByteView(sector_).Clipped((offset + done) % sector_.size(), buffer.size() - done);
            std::ranges::copy(part.Span(), &buffer[done]);
            done += part.Size();
        }
        return buffer.size();
    }

    std::uint64_t Size() const override { return size_; }

private:
    host::SectorDriver& driver_;
    int disk_;
    Bytes sector_;
    std::uint64_t size_;
};

} // namespace

Drives::Drives(host::System& system, host::Disks& disks) : system_(system), disks_(disks), isNT_(system.IsWinNT()) {
    system.SetCurrentFolder(system.ProgramFolder());
    if (isNT_)
        return;
    // Without the driver the program goes on, and GetDriveParams then answers that there is no
    // such device.
    if (auto driver = disks.OpenSectorDriver())
        sectorDriver_ = std::move(*driver);
    else
        ReportError(rmIO, ErrorCode::None, driver.Error(), rlError, "IO.VXD error (Check io.vxd)");
}

host::Result<TDriveParams> Drives::GetDriveParams(int diskNumber) {
    if (isNT_)
        return disks_.DriveGeometry(diskNumber);
    // Asking for the second floppy drive of a machine that has one makes the system prompt for a disk.
    if (diskNumber == 1 || !sectorDriver_)
        return std::errc::no_such_device;
    auto params = sectorDriver_->DriveGeometry(diskNumber);
    if (params && diskNumber < FirstBiosFixedDisk)
        params->Removable = true;
    return params;
}

host::OpenedSource Drives::OpenPhysicalDrive(int diskNumber) {
    if (isNT_)
        return disks_.OpenDrive(diskNumber);
    // Success here also proves that `sectorDriver_` is set, which the last line relies on.
    const auto params = GetDriveParams(diskNumber);
    if (!params)
        return params.Error();
    return std::make_unique<DriverSource>(*sectorDriver_, diskNumber, *params);
}

host::OpenedSource Drives::OpenSource(int diskID, const std::string& fileName) {
    return IsPhysicalDisk(diskID) ? OpenPhysicalDrive(diskID) : disks_.OpenPath(fileName);
}

void Drives::FlushDisk(char letter) {
    const std::string name(1, letter);
    host::FlushOutcome outcome;
    if (isNT_)
        outcome = disks_.FlushLetter(letter);
    else
        system_.RunAndWait("FLUSH.EXE", AsciiUpper(name), system_.ProgramFolder());

    if (!outcome.Opened)
        ReportError(rmIO, ErrorCode::OpenDisk, outcome.Error, rlDebug, "Flush disk " + name);
    ReportError(rmIO, ErrorCode::None, outcome.Error, rlDebug,
                (outcome.Error ? "Can't flush Buffers. Disk: " : "Flush Buffers Ok! Disk: ") + name);
}

std::error_code ReadRaw(host::Source& source, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    const auto count = source.ReadAt(offset, buffer);
    // A short read carries no error of its own, so one is made for it.
    return count && *count < buffer.size() ? SectorNotFound() : count.Error();
}

void RetryBySector(Drives& drives, host::Source& source, std::uint64_t offset, std::span<std::uint8_t> buffer,
                   std::uint32_t sectorSize, const std::function<void(std::uint64_t, std::error_code)>& bad,
                   std::size_t& filled) {
    for (filled = 0; filled < buffer.size();) {
        // The hook is copied before the call, so it stays alive even if `BeforeRetry` is replaced
        // while it runs.
        if (const auto pause = drives.BeforeRetry)
            pause();
        const std::uint64_t at = offset + filled;
        // The first piece only reaches to the next sector boundary: from offset 700 with sectors
        // of 512 it has 324 bytes, and the pieces after it start on a boundary.
        const auto sector =
            buffer.subspan(filled, std::min<std::uint64_t>(buffer.size() - filled, sectorSize - at % sectorSize));
        const auto count = source.ReadAt(at, sector);
        // A short count means that the source has ended. The bytes that came still count, and
        // `bad` is not told.
        if (count && *count < sector.size()) {
            filled += *count;
            return;
        }
        if (!count) {
            std::ranges::fill(sector, 0);
            bad(at / sectorSize, count.Error());
        }
        // This moves only once the piece is settled, so a hook that throws leaves `filled` at the
        // end of the last finished piece.
        filled += sector.size();
    }
}

std::error_code SectorNotFound() {
    return std::make_error_code(std::errc::no_such_device_or_address);
}

} // namespace partiscope
