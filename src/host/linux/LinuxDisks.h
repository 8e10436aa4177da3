/*
 * Declares the drives and letters of a Linux machine as two lists, the second built from the
 * first, and the lookups that the public methods share.
 */
#pragma once

#include "host/linux/BlockDevices.h"
#include "host/linux/VolumeProbe.h"

namespace partiscope::host {

/// Knows no drive until the first `Rescan`, and after each no letter until `AnnounceVolumes`.
class LinuxDisks : public Disks {
public:
    void Rescan() override;

    Result<Geometry> DriveGeometry(int drive) override;
    OpenedSource OpenDrive(int drive) override;
    std::optional<Place> DrivePlace(int drive) override;

    Result<Geometry> PathGeometry(const std::filesystem::path& path) override;
    OpenedSource OpenPath(const std::filesystem::path& path) override;
    std::optional<Place> PathPlace(const std::filesystem::path& path) override;
    std::optional<Place> FolderPlace(const std::filesystem::path& folder) override;

    void AnnounceVolumes(const std::vector<DriveVolume>& volumes) override;
    std::vector<DriveLetter> Letters() override;
    std::optional<std::filesystem::path> LetterRoot(char letter) override;
    std::vector<std::string> AddressesOf(const std::vector<std::filesystem::path>& paths) override;
    FlushOutcome FlushLetter(char letter) override;

    OpenedQueryDevice OpenScsiPort(int port) override;
    OpenedQueryDevice OpenSmartDriver() override;
    Result<std::unique_ptr<SectorDriver>> OpenSectorDriver() override;

private:
    // A volume with its letter. It holds a copy of the disk's description, so it does not point
    // into `drives_`.
    struct LetteredVolume {
        char Letter;
        BlockDevice Disk;
        LabelledVolume Volume;
        // Where the volume's first byte is kept. It is compared with the volumes of mounts to get
        // from a letter to a folder and back.
        std::optional<Place> Start;
    };

    // The three lookups return null when nothing matches. Their pointers lead into the vectors
    // below and are void after the next `Rescan`.
    const BlockDevice* FindDrive(int drive) const;
    const LetteredVolume* FindLetter(char letter) const;
    const LetteredVolume* FindLetterDevice(const std::filesystem::path& path) const;

    // The index in this list is the drive number.
    std::vector<BlockDevice> drives_;
    std::vector<LetteredVolume> letters_;
};

} // namespace partiscope::host
