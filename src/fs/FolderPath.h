#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace partiscope {

/// A directory id is a folder's first cluster on FAT and its MFT record number on NTFS. This one names no folder.
constexpr std::int64_t NoDirId = -1;

/// What a directory entry says of the file or folder that it leads to.
struct EntryRef {
    std::int64_t FileId = NoDirId;
    /// On NTFS, which use of the record is meant. Empty for a record that is known by its number.
    std::optional<std::uint16_t> Sequence;
    /// Nothing is promised of a deleted entry, so what it has lost is no damage.
    bool Deleted = false;
    /// On FAT, where the entry itself lies on the volume, in bytes, which tells apart entries that lead to one
    /// cluster. 0 where unknown.
    std::uint64_t Place = 0;
    /// On NTFS, the folder whose index gave the entry, and the name that it gave there, which the file's record must
    /// hold too. No folder for a record that is known by its number.
    std::int64_t Folder = NoDirId;
    std::string Name;

    /// The same entry, whatever it says of its name.
    bool operator==(const EntryRef& other) const {
        return FileId == other.FileId && Sequence == other.Sequence && Deleted == other.Deleted && Place == other.Place;
    }
};

/// A folder, known by the entries that lead to it from the root. Its text cannot stand in for it: two folders can have
/// one name, and a name can hold a backslash. Copies share their steps.
class FolderPath {
public:
    /// The root.
    FolderPath() = default;
    FolderPath Below(std::string name, const EntryRef& ref) const;

    bool IsRoot() const { return !last_; }
    /// These three are not for the root.
    FolderPath Parent() const;
    const std::string& Name() const;
    const EntryRef& Ref() const;

    /// The folders on the way from the root, which is left out, down to this one.
    std::vector<FolderPath> Steps() const;
    /// With a backslash at both ends.
    std::string Text() const;

    bool operator==(const FolderPath& other) const;

private:
    struct Step;

    explicit FolderPath(std::shared_ptr<Step> last) : last_(std::move(last)) {}

    std::shared_ptr<Step> last_;
};

} // namespace partiscope
