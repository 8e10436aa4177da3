#pragma once

#include "host/Host.h"
#include "host/linux/LinuxFiles.h"
#include "support/HostFiles.h"

#include <functional>
#include <set>

// A host that really works and can be told to fail. Tests set and read its public fields.

namespace partiscope {

enum class Family { NT, Win9x };

class ScriptedSystem final : public host::System {
public:
    struct Run {
        std::string Program;
        std::string Argument;
        std::filesystem::path Folder;
    };

    explicit ScriptedSystem(Family family) : family_(family) {}

    bool IsWinNT() const override { return family_ == Family::NT; }
    std::filesystem::path ProgramPath() const override { return folder_ / "partiscope"; }
    void SetCurrentFolder(const std::filesystem::path& folder) override { CurrentFolder = folder; }
    std::filesystem::path FullPath(const std::string& typed) const override {
        return typed.empty() ? "" : StartFolder / typed;
    }
    int RunAndWait(const std::string& program, const std::string& argument,
                   const std::filesystem::path& folder) override;
    std::error_code WriteRegistryValue(const std::string& key, const std::string& name,
                                       const std::string& value) override;

    std::filesystem::path StartFolder;
    std::filesystem::path CurrentFolder;
    std::vector<Run> Runs;
    /// Values by key and name, joined as they were given.
    std::map<std::string, std::string> Registry;
    std::error_code RegistryError;

private:
    Family family_;
    TempFolder folder_;
};

/// A disk in memory. Changes show at once, also in sources that are already open.
struct ScriptedMedium {
    Bytes Data;
    std::uint32_t SectorSize = 512;
    bool Removable = false;
    std::error_code OpenError;
    std::error_code GeometryError;
    /// A read that touches one of these fails.
    std::set<std::uint64_t> BadSectors;
    std::function<void(std::uint64_t offset, std::size_t length)> OnRead;
    /// Set when the medium is added; no two have the same.
    host::Place Place;
};

struct ScriptedLetter {
    host::DriveType Type = host::DriveType::Fixed;
    std::optional<std::uint32_t> Serial;
    std::string Label;
    /// The host folder that stands for the mounted volume; empty while it is not mounted.
    std::filesystem::path Root;
    /// Where the volume begins. Without it the letter tells no place, and its folders lie on the volume with its serial
    /// number.
    std::optional<host::Place> Start;
};

/// What a drive says of itself to a SCSI inquiry and to an IDE identify command.
struct ScriptedIdentity {
    std::string Vendor;
    std::string Model;
    std::string Revision;
    bool Removable = false;
};

/// Paths other than those of letters lead to the real files.
class ScriptedDisks final : public host::Disks {
public:
    /// The 9x family numbers floppies from 0 and fixed disks from 128.
    ScriptedMedium& AddDrive(int number, Bytes data, std::uint32_t sectorSize = 512);
    ScriptedLetter& AddLetter(char letter, std::uint32_t serial, std::string label = {},
                              std::filesystem::path root = {});
    /// A volume that only its letter leads to, as on a dynamic disk.
    ScriptedMedium& AddLetterDevice(char letter, Bytes data);
    /// A floppy drive of the NT family; without data it has no disk in it.
    ScriptedMedium& AddFloppy(char letter, Bytes data = {});

    void Rescan() override { ++Rescans; }
    host::Result<host::Geometry> DriveGeometry(int drive) override;
    host::OpenedSource OpenDrive(int drive) override;
    std::optional<host::Place> DrivePlace(int drive) override;
    host::Result<host::Geometry> PathGeometry(const std::filesystem::path& path) override;
    host::OpenedSource OpenPath(const std::filesystem::path& path) override;
    std::optional<host::Place> PathPlace(const std::filesystem::path& path) override;
    std::optional<host::Place> FolderPlace(const std::filesystem::path& folder) override;
    void AnnounceVolumes(const std::vector<host::DriveVolume>& volumes) override { Announced = volumes; }
    std::vector<host::DriveLetter> Letters() override;
    std::optional<std::filesystem::path> LetterRoot(char letter) override;
    std::vector<std::string> AddressesOf(const std::vector<std::filesystem::path>& paths) override;
    host::FlushOutcome FlushLetter(char letter) override;
    host::OpenedQueryDevice OpenScsiPort(int port) override;
    host::OpenedQueryDevice OpenSmartDriver() override;
    host::Result<std::unique_ptr<host::SectorDriver>> OpenSectorDriver() override;

    std::map<int, std::shared_ptr<ScriptedMedium>> Media;
    std::map<char, std::shared_ptr<ScriptedMedium>> LetterDevices;
    std::map<char, ScriptedLetter> Lettered;
    /// In the order of the drives.
    std::vector<ScriptedIdentity> Identities;
    /// Replaces the answer that the first SCSI port makes of `Identities`.
    std::optional<Bytes> RawInquiryData;
    std::error_code SectorDriverError;

    int Rescans = 0;
    std::vector<host::DriveVolume> Announced;
    std::string FlushedLetters;

private:
    std::shared_ptr<ScriptedMedium> NewMedium(Bytes data, std::uint32_t sectorSize);
    std::shared_ptr<ScriptedMedium> FindDrive(int drive) const;
    std::shared_ptr<ScriptedMedium> FindDevice(const std::filesystem::path& path) const;
    std::optional<host::Place> FindSerial(std::optional<std::uint32_t> serial) const;

    std::uint64_t mediaMade_ = 0;
};

/// The real files, on a disk that can fill up.
class ScriptedFiles final : public host::LinuxFiles {
public:
    host::Result<std::uint64_t> FreeBytes(const std::filesystem::path& folder) override;
    host::Result<std::unique_ptr<host::FolderCursor>> OpenFolder(const std::filesystem::path& folder) override;
    host::CreatedFile ReplaceFile(const std::filesystem::path& path) override;

    /// What is announced as free, in place of the truth.
    std::optional<std::uint64_t> FreeSpace;
    /// How many more bytes can be written, whatever is announced.
    std::optional<std::uint64_t> WriteLimit;
    std::error_code CloseError;
    /// No file or folder of this name may be created.
    std::string RefusedName;
    /// How often a name has been tried for a new file.
    std::size_t CreateAttempts = 0;
};

class ScriptedDesktop final : public host::Desktop {
public:
    void PlaySound(const std::filesystem::path& file) override { Sounds.push_back(file); }
    void Beep() override { ++Beeps; }
    std::vector<std::string> RecycledItems() override {
        ++BinReads;
        return Recycled;
    }
    /// To one other program, whose window lies wherever ours does not.
    host::Result<std::unique_ptr<host::FileOffer>> OfferFiles(const std::vector<std::filesystem::path>& files) override;

    bool TargetAccepts = true;
    /// What the dropped files held at the moment of each drop, by their names.
    std::vector<FileTree> Drops;
    std::vector<std::filesystem::path> Sounds;
    int Beeps = 0;
    std::vector<std::string> Recycled;
    int BinReads = 0;
};

struct ScriptedHost {
    explicit ScriptedHost(Family family = Family::NT) : System(family) {}

    host::Host Host() { return {System, Disks, Files, Desktop}; }

    ScriptedSystem System;
    ScriptedDisks Disks;
    ScriptedFiles Files;
    ScriptedDesktop Desktop;
};

} // namespace partiscope
