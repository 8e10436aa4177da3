#pragma once

#include "fs/FileSystem.h"
#include "fs/fat/FatClusters.h"

namespace partiscope {

constexpr std::size_t FatEntryBytes = 32;

/// Empty for a combination that is no moment of the calendar.
std::optional<FileTime> DosDateTimeToFileTime(std::uint16_t date, std::uint16_t time);

/// A folder's entries as read, and where each 512-byte piece of them lies on the volume.
struct FolderBytes {
    Bytes Data;
    std::vector<std::uint64_t> Places;

    /// Appends `bytes` that lie from `place` on.
    void Append(ByteView bytes, std::uint64_t place);
};

/// Drops the sectors of a folder that hold more of something else than of entries, as where its chain runs into a
/// file's clusters, and returns how many. Foreign data would pass for files of any size. With `dropEmpty`, for a folder
/// with sectors that could not be read, sectors without entries go too, since the zeros of a lost one would pass for
/// the folder's end.
std::size_t KeepSectorsWithEntries(FolderBytes& folder, bool dropEmpty);
/// Whether a folder's first cluster holds no entries but its own two and deleted ones, up to the folder's end.
bool HoldsOnlyItsDots(ByteView cluster);

/// Turns a folder's 32-byte entries into records, deleted ones and those behind the end marker included.
class TFatDirHandle final : public FolderReader {
public:
    /// `wideClusters` says that entries have a high word in their cluster number, as on FAT32.
    TFatDirHandle(const FatClusters& clusters, bool wideClusters, FolderBytes folder, std::int64_t dirId, bool deleted);

    bool FindNext(TFsFindData& rec) override;
    bool IsDeleted() const override { return deleted_; }

    /// Of the entry that `FindNext` gave last, its 11 bytes of short name, and whether long-name pieces before it were
    /// left by another entry, so that its own long name is lost.
    std::string_view ShortNameBytes() const { return shortName_; }
    bool LostLongName() const { return lostLongName_; }
    /// Whether it lies behind the folder's end, but is not marked deleted, as where an older version of a sector put
    /// the end too soon.
    bool LiesBehindEnd() const { return liesBehindEnd_; }
    /// Whether its long name is whole, but its pieces are numbered wrongly.
    bool OddSequence() const { return oddSequence_; }
    /// Whether its short name has a character that no system writes there, as where a bit has turned.
    bool ForbiddenName() const { return forbiddenName_; }
    /// Whether it has attributes that no system sets.
    bool OddAttributes() const { return oddAttributes_; }
    /// What its lost long name spelt, as far as its pieces tell.
    const std::string& LostName() const { return lostName_; }
    /// What the pieces of long names spell that no live entry followed, so far; each was a file's.
    const std::vector<std::string>& OrphanedNames() const { return orphans_; }
    /// How many pieces of long names so far have fields that should be 0 and are not, as where a bit has turned.
    std::size_t OddPieces() const { return oddPieces_; }

private:
    void Decode(ByteView entry, std::span<const ByteView> pieces, TFsFindData& rec);
    void NoteOrphans(std::span<const ByteView> pieces);

    FatClusters area_;
    bool wideClusters_;
    FolderBytes folder_;
    std::string shortName_;
    bool lostLongName_ = false;
    bool liesBehindEnd_ = false;
    bool oddSequence_ = false;
    bool forbiddenName_ = false;
    bool oddAttributes_ = false;
    std::string lostName_;
    std::vector<std::string> orphans_;
    std::size_t oddPieces_ = 0;
    std::size_t current_ = 0;
    std::int64_t dirId_;
    bool deleted_;
    bool pastEndMarker_ = false;
};

} // namespace partiscope
