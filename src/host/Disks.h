#pragma once

#include "host/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace partiscope::host {

/// An open disk, volume or image file. There is no way to write to one.
class Source {
public:
    virtual ~Source() = default;

    /// Reads at any offset and length. Fewer bytes than asked for means that the source ends there.
    virtual Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
    virtual std::uint64_t Size() const = 0;
};
using OpenedSource = Result<std::unique_ptr<Source>>;

/// Where bytes are really kept, whichever name, link, partition device or loop device leads to them.
struct Place {
    /// Together these name a file or a medium; they mean nothing else.
    std::uint64_t Device = 0;
    std::uint64_t Node = 0;
    std::uint64_t Offset = 0;

    bool SameStore(const Place& other) const { return Device == other.Device && Node == other.Node; }
    Place Advanced(std::uint64_t bytes) const { return {Device, Node, Offset + bytes}; }
    bool operator==(const Place&) const = default;
};

struct Geometry {
    std::uint64_t Cylinders = 0;
    std::uint32_t Heads = 0;
    std::uint32_t SectorsPerTrack = 0;
    std::uint32_t BytesPerSector = 0;
    /// Includes the sectors past the last whole cylinder.
    std::uint64_t TotalSectors = 0;
    bool Removable = false;
};

enum class DriveType { Removable, Fixed, RamDisk, Other };

struct DriveLetter {
    char Letter = 0;
    DriveType Type = DriveType::Fixed;
    /// Empty when the volume cannot be read, as in a floppy drive without a disk.
    std::optional<std::uint32_t> Serial;
    std::string Label;
    /// Empty on a system that does not tell where its volumes lie.
    std::optional<Place> Start;
};

/// A FAT or NTFS volume on a physical drive.
struct DriveVolume {
    int Drive = 0;
    /// Both in bytes.
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint32_t Serial = 0;
};

constexpr std::string_view LetterDevicePrefix = R"(\\.\)";

/// The path under which `Disks::OpenPath` opens the volume behind a drive letter.
inline std::string LetterDevicePath(char letter) {
    return std::string(LetterDevicePrefix) + letter + ':';
}

struct FlushOutcome {
    bool Opened = true;
    std::error_code Error;
};

/// A driver that answers a block of bytes to a block of bytes.
class QueryDevice {
public:
    virtual ~QueryDevice() = default;
    virtual Result<std::vector<std::uint8_t>> Query(std::span<const std::uint8_t> request) = 0;
};
using OpenedQueryDevice = Result<std::unique_ptr<QueryDevice>>;

/// The 9x family's way to physical disks, which it numbers as the BIOS does.
class SectorDriver {
public:
    virtual ~SectorDriver() = default;
    virtual std::error_code ReadSector(int disk, std::uint32_t sector, std::span<std::uint8_t> buffer) = 0;
    virtual Result<Geometry> DriveGeometry(int disk) = 0;
};

/// The machine's disks and volumes. Drive numbers and letters keep their meaning from one `Rescan` to the next.
class Disks {
public:
    virtual ~Disks() = default;

    virtual void Rescan() = 0;

    /// Needs no right to read the drive.
    virtual Result<Geometry> DriveGeometry(int drive) = 0;
    virtual OpenedSource OpenDrive(int drive) = 0;
    virtual std::optional<Place> DrivePlace(int drive) = 0;

    /// Fails for a plain file.
    virtual Result<Geometry> PathGeometry(const std::filesystem::path& path) = 0;
    /// Opens a regular file, a block device or a `LetterDevicePath`, and refuses anything else without waiting.
    virtual OpenedSource OpenPath(const std::filesystem::path& path) = 0;
    virtual std::optional<Place> PathPlace(const std::filesystem::path& path) = 0;
    /// Where the volume begins that holds a folder, or would hold it if it were created.
    virtual std::optional<Place> FolderPlace(const std::filesystem::path& folder) = 0;

    /// Tells, after a `Rescan`, what the caller has found in the drives' partition tables, each drive's volumes in the
    /// order of their partition numbers. A system without letters of its own gives them out now.
    virtual void AnnounceVolumes(const std::vector<DriveVolume>& /*volumes*/) {}
    virtual std::vector<DriveLetter> Letters() = 0;
    /// Empty while the volume is not mounted.
    virtual std::optional<std::filesystem::path> LetterRoot(char letter) = 0;
    /// Each host path in the form `C:\docs`, or as an empty text when it lies on no lettered volume.
    virtual std::vector<std::string> AddressesOf(const std::vector<std::filesystem::path>& paths) = 0;
    virtual FlushOutcome FlushLetter(char letter) = 0;

    /// The port answers an empty request with the inquiry data of its devices.
    virtual OpenedQueryDevice OpenScsiPort(int port) = 0;
    virtual OpenedQueryDevice OpenSmartDriver() = 0;
    virtual Result<std::unique_ptr<SectorDriver>> OpenSectorDriver() = 0;
};

} // namespace partiscope::host
