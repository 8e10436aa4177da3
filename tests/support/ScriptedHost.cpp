/*
 * Simulates disks, desktop and registry in memory, while files are really written and can be made
 * to fail. The opened sources, cursors, files and offers are small adapters that share or refer to
 * the state they came from and consult it when called, so a test can change a failure setting
 * after opening. Device paths that match no scripted letter go on to the Linux implementation. An
 * adapter that holds a reference must not outlive the scripted object behind it.
 */
#include "support/ScriptedHost.h"

#include "host/linux/BlockDevices.h"
#include "host/linux/InquiryData.h"
#include "host/linux/LinuxSource.h"

namespace partiscope {
namespace {

namespace fs = std::filesystem;
using Medium = std::shared_ptr<ScriptedMedium>;

constexpr std::errc Missing = std::errc::no_such_file_or_directory;

// Shares ownership of the medium, so an open source goes on reading it even after `AddDrive` has
// put another medium under the same number.
class MediumSource final : public host::Source {
public:
    explicit MediumSource(Medium medium) : medium_(std::move(medium)) {}

    host::Result<std::size_t> ReadAt(std::uint64_t offset, MutableBytes buffer) override {
        // The hook runs before the bad sectors and the data are looked at, so what it changes on
        // the medium already counts for this read.
        if (medium_->OnRead)
            medium_->OnRead(offset, buffer.size());
        // Finds the first bad sector from the one holding `offset` onwards. With 512-byte sectors,
        // 1024 bytes from offset 1024 end at 2048: bad sector 3 starts at 1536 and fails the read,
        // bad sector 4 starts at 2048 and does not.
        const auto bad = medium_->BadSectors.lower_bound(offset / medium_->SectorSize);
        if (bad != medium_->BadSectors.end() && *bad * medium_->SectorSize < offset + buffer.size())
            return std::errc::io_error;
        const ByteView part = ByteView(medium_->Data).Clipped(offset, buffer.size());
        std::ranges::copy(part.Span(), buffer.begin());
        return part.Size();
    }

    std::uint64_t Size() const override { return medium_->Data.size(); }

private:
    Medium medium_;
};

host::Result<host::Geometry> GeometryOf(const Medium& medium) {
    if (!medium)
        return Missing;
    if (medium->GeometryError)
        return medium->GeometryError;
    // A removable drive without data has no disk in it. `std::errc` has no name for this error, so
    // it is built from `ENOMEDIUM`.
    if (medium->Removable && medium->Data.empty())
        return std::error_code(ENOMEDIUM, std::generic_category());
    // An incomplete last sector is not counted. Cylinders are rounded down too: 20000 sectors make
    // one cylinder of 255 * 63 = 16065, yet the total stays 20000.
    const std::uint64_t sectors = medium->Data.size() / medium->SectorSize;
    return host::Geometry{sectors / 255 / 63, 255, 63, medium->SectorSize, sectors, medium->Removable};
}

host::OpenedSource Open(const Medium& medium) {
    if (!medium)
        return Missing;
    if (medium->OpenError)
        return medium->OpenError;
    return std::make_unique<MediumSource>(medium);
}

class Answering final : public host::QueryDevice {
public:
    using Answer = std::function<host::Result<Bytes>(ByteView request)>;

    explicit Answering(Answer answer) : answer_(std::move(answer)) {}
    host::Result<Bytes> Query(std::span<const std::uint8_t> request) override { return answer_(request); }

private:
    Answer answer_;
};

Bytes IdentifyData(const ScriptedIdentity& drive) {
    constexpr std::size_t Header = 16;
    Bytes answer(Header + 512);
    // Pads or cuts the text to `length` and swaps the bytes of each word, as ATA strings are
    // stored: "ABCD" becomes "BADC". The length must be even, or the last character would land
    // behind the field.
    const auto put = [&](std::size_t offset, std::size_t length, std::string text) {
        text.resize(length, ' ');
        for (std::size_t i = 0; i < length; ++i)
            answer[Header + offset + (i ^ 1)] = static_cast<std::uint8_t>(text[i]);
    };
    answer[Header] = drive.Removable ? 0x80 : 0x40;
    put(46, 8, drive.Revision);
    put(54, 40, drive.Vendor + ' ' + drive.Model);
    return answer;
}

class ScriptedSectorDriver final : public host::SectorDriver {
public:
    explicit ScriptedSectorDriver(ScriptedDisks& disks) : disks_(disks) {}

    // The drive is opened anew for each sector, so an `OpenError` set later still takes effect.
    // The buffer must be one sector long, because its size turns the sector number into an offset.
    std::error_code ReadSector(int disk, std::uint32_t sector, MutableBytes buffer) override {
        const auto source = disks_.OpenDrive(disk);
        if (!source)
            return source.Error();
        // Widened first, since sector 8388608 of 512 bytes already lies at 4 GiB, beyond 32 bits.
        const auto count = (*source)->ReadAt(std::uint64_t{sector} * buffer.size(), buffer);
        return count && *count < buffer.size() ? std::make_error_code(std::errc::io_error) : count.Error();
    }

    host::Result<host::Geometry> DriveGeometry(int disk) override { return disks_.DriveGeometry(disk); }

private:
    ScriptedDisks& disks_;
};

/// Empty unless `path` lies in `root`.
std::optional<fs::path> Below(const fs::path& root, const fs::path& path) {
    // Compares the text of the paths and follows no links. With the root `/a/b`, `/a/b/c` gives
    // `c`, `/a/b` gives `.`, and `/a/bc` gives `../bc`, which is outside.
    const fs::path relative = fs::absolute(path).lexically_normal().lexically_relative(root);
    if (root.empty() || relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    // The root itself yields an empty path, which still counts as found, unlike `nullopt`.
    return relative == "." ? fs::path() : relative;
}

// Passes writes on to a real file until the budget in `WriteLimit` is used up. The budget belongs
// to `ScriptedFiles`, so files open at the same time draw on the same one.
class FailingFile final : public host::OutputFile {
public:
    FailingFile(ScriptedFiles& files, std::unique_ptr<host::OutputFile> real) : files_(files), real_(std::move(real)) {}

    std::error_code Write(std::span<const std::uint8_t> bytes) override {
        // What still fits is really written, as on a disk that fills up. With a limit of 100, a
        // write of 60 bytes leaves 40; a second one of 60 stores 40, leaves 0 and reports no
        // space.
        const auto fitting = ByteView(bytes).Clipped(0, files_.WriteLimit.value_or(bytes.size())).Span();
        if (files_.WriteLimit)
            *files_.WriteLimit -= fitting.size();
        const auto error = real_->Write(fitting);
        return fitting.size() < bytes.size() ? std::make_error_code(std::errc::no_space_on_device) : error;
    }

    std::error_code Close() override {
        // The real file is closed even when the scripted error then hides its result.
        const auto error = real_->Close();
        return files_.CloseError ? files_.CloseError : error;
    }

private:
    ScriptedFiles& files_;
    std::unique_ptr<host::OutputFile> real_;
};

host::CreatedFile Wrapped(ScriptedFiles& files, host::CreatedFile real) {
    if (!real)
        return real.Error();
    return std::make_unique<FailingFile>(files, std::move(*real));
}

class FailingCursor final : public host::FolderCursor {
public:
    FailingCursor(ScriptedFiles& files, std::unique_ptr<host::FolderCursor> real)
        : files_(files), real_(std::move(real)) {}

    host::CreatedFile CreateFile(const std::string& name) override {
        // Counted before the refusal, so refused names add to the attempts too.
        ++files_.CreateAttempts;
        if (name == files_.RefusedName)
            return std::errc::permission_denied;
        return Wrapped(files_, real_->CreateFile(name));
    }
    std::error_code Enter(const std::string& name) override {
        return name == files_.RefusedName ? std::make_error_code(std::errc::permission_denied) : real_->Enter(name);
    }
    std::error_code Leave() override { return real_->Leave(); }
    std::uint64_t Id() const override { return real_->Id(); }
    host::Result<std::uint64_t> FreeBytes() const override {
        return files_.FreeSpace ? *files_.FreeSpace : real_->FreeBytes();
    }
    std::size_t NameLimit() const override { return real_->NameLimit(); }

private:
    ScriptedFiles& files_;
    std::unique_ptr<host::FolderCursor> real_;
};

// Plays a drag over another program: `HoverAt` reaches the target whatever the coordinates,
// `Withdraw` leaves it, and the answer is there at once without waiting.
class ScriptedOffer final : public host::FileOffer {
public:
    ScriptedOffer(ScriptedDesktop& desktop, std::vector<fs::path> files)
        : desktop_(desktop), files_(std::move(files)) {}

    void HoverAt(int /*x*/, int /*y*/, std::uint32_t /*time*/) override { overTarget_ = true; }
    bool IsAccepted() const override { return overTarget_ && desktop_.TargetAccepts; }
    bool AwaitAnswer() override { return IsAccepted(); }
    void Withdraw() override { overTarget_ = false; }
    bool Drop() override {
        if (!desktop_.TargetAccepts)
            return false;
        // The contents are read now, so later changes to the files do not alter the record. Of two
        // files with the same name, the later one stays.
        FileTree& dropped = desktop_.Drops.emplace_back();
        for (const fs::path& file : files_)
            dropped[file.filename()] = ReadText(file);
        return true;
    }
    int Descriptor() const override { return -1; }
    void Serve() override {}

private:
    ScriptedDesktop& desktop_;
    std::vector<fs::path> files_;
    bool overTarget_ = false;
};

} // namespace

host::Result<std::unique_ptr<host::FileOffer>> ScriptedDesktop::OfferFiles(const std::vector<fs::path>& files) {
    return std::make_unique<ScriptedOffer>(*this, files);
}

int ScriptedSystem::RunAndWait(const std::string& program, const std::string& argument, const fs::path& folder) {
    Runs.push_back({program, argument, folder});
    return 0;
}

std::error_code ScriptedSystem::WriteRegistryValue(const std::string& key, const std::string& name,
                                                   const std::string& value) {
    if (!RegistryError)
        Registry[key + name] = value;
    return RegistryError;
}

Medium ScriptedDisks::NewMedium(Bytes data, std::uint32_t sectorSize) {
    // No real file lies on a device of this number.
    constexpr std::uint64_t Device = ~std::uint64_t{0};
    return std::make_shared<ScriptedMedium>(
        ScriptedMedium{.Data = std::move(data), .SectorSize = sectorSize, .Place = {Device, ++mediaMade_, 0}});
}

ScriptedMedium& ScriptedDisks::AddDrive(int number, Bytes data, std::uint32_t sectorSize) {
    return *(Media[number] = NewMedium(std::move(data), sectorSize));
}

// Replaces the whole entry, including a `Start` set by `AddLetterDevice`. To give a letter device
// a serial number or a root, call this first and add the device afterwards.
ScriptedLetter& ScriptedDisks::AddLetter(char letter, std::uint32_t serial, std::string label, fs::path root) {
    return Lettered[letter] = {.Serial = serial, .Label = std::move(label), .Root = std::move(root)};
}

ScriptedMedium& ScriptedDisks::AddLetterDevice(char letter, Bytes data) {
    ScriptedMedium& medium = *(LetterDevices[letter] = NewMedium(std::move(data), 512));
    Lettered[letter].Start = medium.Place;
    return medium;
}

ScriptedMedium& ScriptedDisks::AddFloppy(char letter, Bytes data) {
    ScriptedMedium& medium = AddLetterDevice(letter, std::move(data));
    medium.Removable = true;
    Lettered[letter].Type = host::DriveType::Removable;
    return medium;
}

Medium ScriptedDisks::FindDrive(int drive) const {
    return Media.contains(drive) ? Media.at(drive) : nullptr;
}

// The path must equal the device path of a letter; null makes the callers turn to the real host.
Medium ScriptedDisks::FindDevice(const fs::path& path) const {
    for (const auto& [letter, medium] : LetterDevices) {
        if (path == host::LetterDevicePath(letter))
            return medium;
    }
    return nullptr;
}

// Searches the drives in order of number, sector by sector, for a signed boot sector with this
// serial number, which FAT12 and FAT16 keep at 0x27, FAT32 at 0x43 and NTFS at 0x48. The first
// match wins, so a backup boot sector further back is not reached. An empty `serial` equals no
// number and finds nothing.
std::optional<host::Place> ScriptedDisks::FindSerial(std::optional<std::uint32_t> serial) const {
    for (const auto& [number, medium] : Media) {
        for (std::size_t at = 0; at < medium->Data.size(); at += medium->SectorSize) {
            const ByteView boot = ByteView(medium->Data).Sub(at, 512);
            if (boot.U16(510) == 0xAA55 &&
                (boot.U32(0x27) == serial || boot.U32(0x43) == serial || boot.U32(0x48) == serial))
                return medium->Place.Advanced(at);
        }
    }
    return std::nullopt;
}

host::Result<host::Geometry> ScriptedDisks::DriveGeometry(int drive) {
    return GeometryOf(FindDrive(drive));
}

host::OpenedSource ScriptedDisks::OpenDrive(int drive) {
    return Open(FindDrive(drive));
}

std::optional<host::Place> ScriptedDisks::DrivePlace(int drive) {
    const Medium medium = FindDrive(drive);
    return medium ? std::optional(medium->Place) : std::nullopt;
}

host::Result<host::Geometry> ScriptedDisks::PathGeometry(const fs::path& path) {
    const Medium medium = FindDevice(path);
    return medium ? GeometryOf(medium) : host::DeviceGeometry(path);
}

host::OpenedSource ScriptedDisks::OpenPath(const fs::path& path) {
    const Medium medium = FindDevice(path);
    return medium ? Open(medium) : host::OpenLinuxSource(path);
}

std::optional<host::Place> ScriptedDisks::PathPlace(const fs::path& path) {
    const Medium medium = FindDevice(path);
    return medium ? medium->Place : host::Locate(path);
}

// The first letter whose root holds the folder decides, even if its serial number is on no drive
// and the result is empty.
std::optional<host::Place> ScriptedDisks::FolderPlace(const fs::path& folder) {
    for (const auto& [letter, volume] : Lettered) {
        if (Below(volume.Root, folder))
            return volume.Start ? volume.Start : FindSerial(volume.Serial);
    }
    return std::nullopt;
}

std::vector<host::DriveLetter> ScriptedDisks::Letters() {
    std::vector<host::DriveLetter> letters;
    for (const auto& [letter, volume] : Lettered)
        letters.push_back({letter, volume.Type, volume.Serial, volume.Label, volume.Start});
    return letters;
}

std::optional<fs::path> ScriptedDisks::LetterRoot(char letter) {
    const auto found = Lettered.find(letter);
    return found != Lettered.end() && !found->second.Root.empty() ? std::optional(found->second.Root) : std::nullopt;
}

// Gives one address for each path, in the same order, and an empty one for a path below no root.
// With the root `/tmp/v` for C, `/tmp/v/a/b` becomes `C:\a\b`.
std::vector<std::string> ScriptedDisks::AddressesOf(const std::vector<fs::path>& paths) {
    std::vector<std::string> addresses;
    for (const fs::path& path : paths) {
        std::string& address = addresses.emplace_back();
        // There is no early exit: where roots lie within each other, the last letter wins, unlike
        // in `FolderPlace`.
        for (const auto& [letter, volume] : Lettered) {
            if (const auto relative = Below(volume.Root, path))
                address = std::string{letter, ':', '/'} + relative->string();
        }
        std::ranges::replace(address, '/', '\\');
    }
    return addresses;
}

host::FlushOutcome ScriptedDisks::FlushLetter(char letter) {
    FlushedLetters += letter;
    return {};
}

host::OpenedQueryDevice ScriptedDisks::OpenScsiPort(int port) {
    if (port != 0)
        return Missing;
    // The answer is fetched again at each query, so `RawInquiryData` must stay set while this
    // device is in use.
    if (RawInquiryData)
        return std::make_unique<Answering>([this](ByteView) { return *RawInquiryData; });
    std::vector<host::BlockDevice> devices;
    for (const ScriptedIdentity& drive : Identities)
        devices.push_back({{}, {.Removable = drive.Removable}, drive.Vendor, drive.Model, drive.Revision});
    return host::MakeInquiryPort(devices);
}

host::OpenedQueryDevice ScriptedDisks::OpenSmartDriver() {
    return std::make_unique<Answering>([this](ByteView request) -> host::Result<Bytes> {
        // Byte 12 of the request is the drive number, used as an index into `Identities` as they
        // are at the time of the query.
        const std::size_t drive = request.U8(12);
        if (drive >= Identities.size())
            return Missing;
        return IdentifyData(Identities[drive]);
    });
}

host::Result<std::unique_ptr<host::SectorDriver>> ScriptedDisks::OpenSectorDriver() {
    if (SectorDriverError)
        return SectorDriverError;
    return std::make_unique<ScriptedSectorDriver>(*this);
}

host::Result<std::uint64_t> ScriptedFiles::FreeBytes(const fs::path& folder) {
    return FreeSpace ? *FreeSpace : LinuxFiles::FreeBytes(folder);
}

host::Result<std::unique_ptr<host::FolderCursor>> ScriptedFiles::OpenFolder(const fs::path& folder) {
    // The qualified call runs the real version; an unqualified one would call this method again.
    auto real = LinuxFiles::OpenFolder(folder);
    if (!real)
        return real.Error();
    return std::make_unique<FailingCursor>(*this, std::move(*real));
}

host::CreatedFile ScriptedFiles::ReplaceFile(const fs::path& path) {
    return Wrapped(*this, LinuxFiles::ReplaceFile(path));
}

} // namespace partiscope
