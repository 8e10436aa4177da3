/*
 * Builds test data: texts with a known pattern, FAT volumes made with `mkfs.fat` and mtools,
 * unpacked fixtures, and whole disks with partition tables. `FatImage` runs the tools on an image
 * file and remembers the folders it has made. `MakeDisk` strings finished volumes together in
 * memory through `DiskWriter`, which appends at the end, so the order of the calls sets the
 * layout.
 */
#include "support/Volumes.h"

#include "foundation/Format.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <stdexcept>

namespace partiscope {
namespace {

namespace fs = std::filesystem;

// FAT16 needs at least 4085 clusters and FAT32 at least 65525; the figures leave room for the
// tables and reserved sectors. FAT16 with four 512-byte sectors to a cluster gets 4400 * 512 * 4 =
// 9011200 bytes.
std::size_t LeastSize(const FatFormat& format) {
    if (format.Bits == 12)
        return 360 * KiB;
    return (format.Bits == 16 ? 4400 : 67000) * std::size_t{format.SectorSize} * format.SectorsPerCluster;
}

Bytes ToBytes(std::string_view text) {
    Bytes bytes(text.size());
    PokeText(bytes, 0, text);
    return bytes;
}

class DiskWriter {
public:
    explicit DiskWriter(std::uint32_t sectorSize) : sectorSize_(sectorSize) {}

    std::uint64_t End() const { return Disk.size() / sectorSize_; }

    /// Adds the gap and the volume, and enters it in a slot of the partition sector `table`.
    void Append(const PartitionPlan& plan, std::uint64_t table, std::size_t slot) {
        const std::uint64_t start = End() + PartitionGap;
        const std::uint64_t count = UnitsFor(plan.Volume.size(), sectorSize_);
        // Grown before anything is written, because `PokeText` and `Poke` throw outside the bytes.
        // The new zeros include the gap, whose first sector takes the table of a logical
        // partition.
        Disk.resize((start + count) * sectorSize_);
        PokeText(Disk, start * sectorSize_, ByteView(plan.Volume).Text());
        SetSlot(table, slot, plan.Type, start - table, count, plan.Active);
    }

    // `start` counts from a sector that the caller chooses. Slot 1 begins at 446 + 16 = 462; a
    // slot above 3 would run into the signature at 510.
    void SetSlot(std::uint64_t table, std::size_t slot, std::uint8_t type, std::uint64_t start, std::uint64_t count,
                 bool active = false) {
        const std::size_t at = table * sectorSize_ + 446 + 16 * slot;
        Poke(Disk, at, 1, active ? 0x80 : 0);
        Poke(Disk, at + 4, 1, type);
        Poke(Disk, at + 8, 4, start);
        Poke(Disk, at + 12, 4, count);
        Poke(Disk, table * sectorSize_ + 510, 2, 0xAA55);
    }

    Bytes Disk;

private:
    std::uint32_t sectorSize_;
};

} // namespace

std::string Prose(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text.append(std::to_string(line)).append(": the quick brown fox jumps over the lazy dog, again and again\n");
    text.resize(size);
    return text;
}

// The same seed gives the same bytes. They are taken from the top of the seed, as the low bits of
// such a generator repeat soon.
std::string Noise(std::size_t size, std::uint32_t seed) {
    // Longer than a chunk of NTFS compression and no multiple of a sector, yet short enough for xz.
    constexpr std::size_t Period = 4099;
    std::string text;
    while (text.size() < std::min(size, Period)) {
        seed = seed * 1664525 + 1013904223;
        text += static_cast<char>(seed >> 24);
    }
    // Doubling copies whole periods: for a size of 10000, 4099 bytes grow to 8198 and 16396 and
    // are then cut.
    while (text.size() < size)
        text += text;
    text.resize(size);
    return text;
}

// Stores the lowest byte first: 0xAA55 in two bytes becomes 0x55, 0xAA.
void Poke(Bytes& bytes, std::size_t offset, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> 8 * i);
}

void PokeText(Bytes& bytes, std::size_t offset, std::string_view text) {
    if (!ByteView(bytes).Has(offset, text.size()))
        throw std::out_of_range("The text does not fit");
    if (!text.empty())
        std::memcpy(&bytes[offset], text.data(), text.size());
}

std::size_t OffsetOf(const Bytes& bytes, std::string_view text, std::size_t from) {
    const ByteView rest = ByteView(bytes).From(from);
    const void* found = ::memmem(rest.Span().data(), rest.Size(), text.data(), text.size());
    if (found == nullptr)
        throw std::runtime_error("Not on the volume: " + std::string(text));
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
}

FatImage::FatImage(const FatFormat& format) {
    fs::resize_file(WriteText(file_, ""), format.Size != 0 ? format.Size : LeastSize(format));
    std::vector<std::string> words{"mkfs.fat",
                                   "-a",
                                   FormatText("-F%d", format.Bits),
                                   FormatText("-s%d", format.SectorsPerCluster),
                                   FormatText("-S%d", format.SectorSize),
                                   FormatText("-i%.8x", format.Serial),
                                   file_};
    if (!format.Label.empty())
        words.push_back("-n" + format.Label);
    RunTool(words);
}

FatImage& FatImage::AddFolder(const std::string& path) {
    if (path.empty() || std::ranges::find(folders_, path) != folders_.end())
        return *this;
    // Parents come first: `a/b/c` makes `a`, then `a/b`; the recursion ends at the empty path.
    AddFolder(fs::path(path).parent_path());
    RunTool({"mmd", "-i", file_, "::/" + path});
    folders_.push_back(path);
    return *this;
}

FatImage& FatImage::Add(const std::string& path, std::string_view content, std::chrono::sys_seconds modified) {
    AddFolder(fs::path(path).parent_path());
    const fs::path staged = WriteText(folder_ / "file", content);
    // Set after the writing, which would renew the time; `-m` makes mcopy keep it.
    const timespec time{.tv_sec = modified.time_since_epoch().count()};
    ::utimensat(AT_FDCWD, staged.c_str(), std::array{time, time}.data(), 0);
    RunTool({"mcopy", "-m", "-i", file_, staged, "::/" + path});
    return *this;
}

FatImage& FatImage::AddTree(const FileTree& files) {
    const TempFolder stage;
    for (const auto& [path, content] : files)
        WriteText(stage / path, content);
    std::vector<std::string> words{"mcopy", "-s", "-i", file_};
    for (const auto& entry : fs::directory_iterator(stage.Path()))
        words.push_back(entry.path());
    words.emplace_back("::/");
    RunTool(words);
    // Remembered so that a later `Add` does not try to make these folders again.
    for (const auto& entry : fs::recursive_directory_iterator(stage.Path())) {
        if (entry.is_directory())
            folders_.push_back(entry.path().lexically_relative(stage.Path()));
    }
    return *this;
}

FatImage& FatImage::Delete(const std::string& path) {
    RunTool({"mdel", "-i", file_, "::/" + path});
    return *this;
}

FatImage& FatImage::DeleteFolder(const std::string& path) {
    RunTool({"mdeltree", "-i", file_, "::/" + path});
    // The added slashes make `a` match `a` and `a/b` but not `ab`.
    std::erase_if(folders_, [&](const std::string& folder) { return (folder + '/').starts_with(path + '/'); });
    return *this;
}

Bytes LoadFixture(const std::string& name) {
    return ToBytes(RunTool({"xz", "--decompress", "--stdout", fs::path(FIXTURE_FOLDER) / (name + ".img.xz")}));
}

Bytes MakeDisk(const std::vector<PartitionPlan>& primary, const std::vector<PartitionPlan>& logical,
               std::uint32_t sectorSize) {
    constexpr std::uint8_t Extended = 0x05;
    DiskWriter writer(sectorSize);
    for (std::size_t slot = 0; slot < primary.size(); ++slot)
        writer.Append(primary[slot], 0, slot);
    // Sector 0 needs a partition table of its own, or the first logical partition would put its
    // table there.
    if (primary.empty()) {
        writer.Disk.resize(std::size_t{PartitionGap} * sectorSize);
        writer.SetSlot(0, 0, 0, 0, 0);
    }

    const std::uint64_t first = writer.End();
    std::uint64_t previous = first;
    // Each logical partition has its own table. Slot 0 counts from that table, but slot 1 leads to
    // the next table counted from the first: with tables at 1000, 3000 and 5000 it holds 2000,
    // then 4000. `Append` goes before the link, whose length runs to the new end.
    for (const PartitionPlan& plan : logical) {
        const std::uint64_t table = writer.End();
        writer.Append(plan, table, 0);
        if (table != first)
            writer.SetSlot(previous, 1, Extended, table - first, writer.End() - table);
        previous = table;
    }
    // Written last, when the length is known. It takes a slot itself, so at most three primary
    // partitions can go with logical ones.
    if (!logical.empty())
        writer.SetSlot(0, primary.size(), Extended, first, writer.End() - first);
    return std::move(writer.Disk);
}

} // namespace partiscope
