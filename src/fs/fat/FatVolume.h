#pragma once

#include "disk/BootSector.h"
#include "fs/FileSystem.h"
#include "fs/fat/FatClusters.h"

#include <unordered_map>

namespace partiscope {

/// Switches the search for lost folders. Opening any FAT volume turns it on.
extern bool FatAdvSearchEnabled;

/// The reader of FAT12, FAT16 and FAT32 volumes.
class TFAT final : public FileSystem {
public:
    TFAT(Drives& drives, const TPartitionEntry& entry);

    TFsKind GetKind() const override { return fkFat; }
    bool Mount() override;
    bool Init(std::uint8_t fatCopy) override { return LoadFatCopy(fatCopy); }
    std::int64_t RootDirId() const override { return 0; }
    TFsDirHandle FindFirstByRef(TFsFindData& rec, const EntryRef& folder) override;
    TFsFileHandle OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size) override;

private:
    struct FolderData {
        Bytes Entries;
        /// The first cluster; for a root area, its first sector.
        std::int64_t Start = 0;
        std::int64_t DirId = 0;
        bool Deleted = false;
    };

    bool LoadFatCopy(std::uint8_t copy);
    FatClusters Clusters();

    std::optional<FolderData> ReadRoot();
    FolderData ReadLiveFolder(std::int64_t dirId);
    FolderData ReadDeletedFolder(std::int64_t dirId);
    Bytes ReadFolderChain(std::uint32_t first);
    bool ClaimForFolder(std::uint32_t cluster, std::uint32_t folder);
    bool IsDirectoryCluster(std::uint32_t cluster);
    std::optional<std::uint32_t> FindLostFolder(std::uint32_t cluster);
    Bytes ReadFreedClusters(std::uint32_t first, std::uint32_t limit);

    /// Set by a successful `Mount`.
    std::optional<FatParameters> boot_;
    FatTable fat_;
    /// The first clusters of the folders whose chains have led to a cluster.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> foldersOfCluster_;
};

} // namespace partiscope
