#pragma once

#include "fs/FileSystem.h"
#include "fs/fat/FatClusters.h"

namespace partiscope {

constexpr std::size_t FatEntryBytes = 32;

/// Empty for a combination that is no moment of the calendar.
std::optional<FileTime> DosDateTimeToFileTime(std::uint16_t date, std::uint16_t time);

/// The sectors of a damaged folder that still hold entries. The zeros of a lost one would pass for the folder's end,
/// and foreign data for files.
Bytes SectorsWithEntries(ByteView folderData);

/// Turns a folder's 32-byte entries into records, deleted ones and those behind the end marker included.
class TFatDirHandle final : public FolderReader {
public:
    /// `wideClusters` says that entries have a high word in their cluster number, as on FAT32.
    TFatDirHandle(const FatClusters& clusters, bool wideClusters, Bytes folderData, std::int64_t dirId, bool deleted);

    bool FindNext(TFsFindData& rec) override;
    bool IsDeleted() const override { return deleted_; }

private:
    void Decode(ByteView entry, std::span<const ByteView> pieces, TFsFindData& rec) const;

    FatClusters area_;
    bool wideClusters_;
    Bytes buffer_;
    std::size_t current_ = 0;
    std::int64_t dirId_;
    bool deleted_;
    bool pastEndMarker_ = false;
};

} // namespace partiscope
