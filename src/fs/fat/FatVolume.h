#pragma once

#include "disk/BootSector.h"
#include "fs/FileSystem.h"
#include "fs/fat/FatCheck.h"
#include "fs/fat/FatClusters.h"
#include "fs/fat/FatDirectory.h"
#include "fs/fat/FatFile.h"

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
    TFsDirHandle FindFirstByRef(TFsFindData& rec, const EntryRef& folder, Findings& found,
                                const VolumeCheck* check) override;
    TFsFileHandle OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size, Findings& found,
                           const VolumeCheck* check) override;
    void JudgeEntry(const TFsFindData& entry, Findings& found, const VolumeCheck& check) override;
    void JudgeWholeRoot(const VolumeCheck& check, Findings& found) override;
    /// The root has no entry. A live entry leads there by cluster 0, which is the root's number on every FAT, and on
    /// FAT32 by the root's first cluster too. A deleted one is not held to where it leads.
    bool LeadsToRoot(const EntryRef& folder) const override;

protected:
    std::unique_ptr<VolumeCheck> RunCheck(const CheckProgress& progress) override;

private:
    struct FolderData {
        FolderBytes Entries;
        /// The first cluster; for a root area, its first sector.
        std::int64_t Start = 0;
        std::int64_t DirId = 0;
        bool Deleted = false;
    };
    /// A folder as the check read it, with what its reading found, which the job is told of where it meets it.
    struct KeptFolder {
        std::optional<FolderData> Data;
        Findings Found = Findings::Held();
    };
    /// Says how many of the `length` clusters that fit the chain of a folder from `first` are read. Outside a job, all.
    using ChainCut = std::function<std::uint32_t(std::uint32_t first, std::uint32_t length)>;
    class JobCheck;

    bool LoadFatCopy(std::uint8_t copy);
    FatTable ReadFatCopy(std::uint8_t copy);
    std::uint64_t FatCopyBytes() const;
    std::uint64_t FatCopyStart(std::uint8_t copy) const;
    FatClusters Clusters();
    std::uint32_t FolderClusterLimit() const;
    /// Null for a check that some other reader made.
    static const JobCheck* OwnCheck(const VolumeCheck* check);

    /// Empty when nothing of it can be read.
    std::optional<FolderData> ReadFolder(const EntryRef& folder, Findings& found, const ChainCut& cut);
    std::optional<FolderData> ReadRoot(Findings& found, const ChainCut& cut);
    /// Also for a deleted entry whose cluster is still a folder's.
    FolderData ReadLiveFolder(const EntryRef& folder, Findings& found, const ChainCut& cut);
    FolderData ReadDeletedFolder(const EntryRef& folder, Findings& found, const ChainCut& cut);
    FolderBytes ReadFolderChain(std::uint32_t first, Findings& found, const ChainCut& cut);
    FolderBytes ReadRuns(const ClusterRuns& runs, Findings& found);
    bool IsDirectoryCluster(std::uint32_t cluster);
    std::optional<std::uint32_t> FindLostFolder(std::uint32_t cluster);
    FolderBytes ReadFreedClusters(std::uint32_t first, std::uint32_t limit, Findings& found);
    std::unique_ptr<TFatDirHandle> MakeHandle(TFsFindData& rec, FolderData data);

    /// Walks the live folders as a file-system checker does. With `keep`, what it reads is kept for the job's walk.
    std::unique_ptr<JobCheck> WalkVolume(const CheckProgress& progress, bool keep);
    void CheckFolder(const FolderData& data, FatCheck& check, std::vector<std::pair<EntryRef, std::uint32_t>>& pending);
    void CompareFatCopy(std::uint8_t copy, FatCheck& check, const CheckProgress& progress, std::size_t folders);
    std::string UnclaimedText(const FatCheck& check);
    bool IsEmptyFolder(std::uint32_t cluster);
    ClusterRuns PlanLiveFile(const EntryRef& file, std::uint32_t needed, const FatCheck& check, Findings& found);
    /// `needed` is a file's count of clusters; folders have none. Returns what the check found of the entry.
    FatCheck::Verdict ReportVerdict(const EntryRef& entry, std::optional<std::uint32_t> needed, const FatCheck& check,
                                    Findings& found);

    /// Set by a successful `Mount`.
    std::optional<FatParameters> boot_;
    FatTable fat_;
    std::uint8_t fatCopy_ = 0;
};

} // namespace partiscope
