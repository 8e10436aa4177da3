#pragma once

#include "disk/BootSector.h"
#include "fs/FileSystem.h"
#include "fs/fat/FatCheck.h"
#include "fs/fat/FatClusters.h"
#include "fs/fat/FatDirectory.h"
#include "fs/fat/FatFile.h"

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
    void CheckVolume(bool wholeRoot) override;
    TFsFileHandle OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size) override;

private:
    struct FolderData {
        FolderBytes Entries;
        /// The first cluster; for a root area, its first sector.
        std::int64_t Start = 0;
        std::int64_t DirId = 0;
        bool Deleted = false;
    };

    bool LoadFatCopy(std::uint8_t copy);
    /// With zeros for sectors that cannot be read, which have been reported.
    FatTable ReadFatCopy(std::uint8_t copy);
    std::uint64_t FatCopyBytes() const;
    std::uint64_t FatCopyStart(std::uint8_t copy) const;
    FatClusters Clusters();
    std::uint32_t FolderClusterLimit() const;

    std::unique_ptr<TFatDirHandle> OpenFolder(TFsFindData& rec, const EntryRef& folder);
    std::optional<FolderData> ReadRoot();
    FolderData ReadLiveFolder(std::int64_t dirId);
    FolderData ReadDeletedFolder(std::int64_t dirId);
    FolderBytes ReadFolderChain(std::uint32_t first);
    FolderBytes ReadRuns(const ClusterRuns& runs);
    bool ClaimForFolder(std::uint32_t cluster, std::uint32_t folder);
    bool IsDirectoryCluster(std::uint32_t cluster);
    std::optional<std::uint32_t> FindLostFolder(std::uint32_t cluster);
    FolderBytes ReadFreedClusters(std::uint32_t first, std::uint32_t limit);

    std::unique_ptr<FatCheck> RunCheck();
    void CompareFatCopy(std::uint8_t copy, FatCheck& check);
    std::string UnclaimedText();
    bool IsEmptyFolder(std::uint32_t cluster);
    ClusterRuns OpenLiveFile(const EntryRef& file, std::uint32_t needed);
    /// `needed` is a file's count of clusters; folders have none.
    void ReportFault(const EntryRef& entry, std::optional<std::uint32_t> needed);

    /// Set by a successful `Mount`.
    std::optional<FatParameters> boot_;
    FatTable fat_;
    std::uint8_t fatCopy_ = 0;
    /// The first clusters of the folders whose chains have led to a cluster.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> foldersOfCluster_;
    /// Made by the first job that needs it, for the table as it is loaded.
    std::unique_ptr<FatCheck> check_;
    std::optional<std::string> unclaimed_;
};

} // namespace partiscope
