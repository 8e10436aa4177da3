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
    TFsDirHandle FindFirstByRef(TFsFindData& rec, const EntryRef& folder, Findings& found,
                                const VolumeCheck* check) override;
    TFsFileHandle OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size, Findings& found,
                           const VolumeCheck* check) override;
    void JudgeEntry(const TFsFindData& entry, Findings& found, const VolumeCheck& check) override;

protected:
    std::unique_ptr<VolumeCheck> RunCheck(bool wholeRoot, Findings& found, const CheckProgress& progress) override;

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

    bool LoadFatCopy(std::uint8_t copy);
    FatTable ReadFatCopy(std::uint8_t copy);
    std::uint64_t FatCopyBytes() const;
    std::uint64_t FatCopyStart(std::uint8_t copy) const;
    FatClusters Clusters();
    std::uint32_t FolderClusterLimit() const;

    /// Empty when nothing of it can be read.
    std::optional<FolderData> ReadFolder(const EntryRef& folder, Findings& found);
    std::optional<FolderData> ReadRoot(Findings& found);
    FolderData ReadLiveFolder(std::int64_t dirId, Findings& found);
    FolderData ReadDeletedFolder(std::int64_t dirId, Findings& found);
    FolderBytes ReadFolderChain(std::uint32_t first, Findings& found);
    FolderBytes ReadRuns(const ClusterRuns& runs, Findings& found);
    bool IsDirectoryCluster(std::uint32_t cluster);
    std::optional<std::uint32_t> FindLostFolder(std::uint32_t cluster);
    FolderBytes ReadFreedClusters(std::uint32_t first, std::uint32_t limit, Findings& found);
    std::unique_ptr<TFatDirHandle> MakeHandle(TFsFindData& rec, FolderData data);

    /// `keep` holds what it reads for the job's own walk.
    std::unique_ptr<FatCheck> WalkVolume(const CheckProgress& progress, bool keep);
    void EndJob();
    void CheckFolder(const FolderData& data, FatCheck& check, std::vector<std::pair<EntryRef, std::uint32_t>>& pending);
    void Keep(std::int64_t dirId, KeptFolder folder);
    void CompareFatCopy(std::uint8_t copy, FatCheck& check, const CheckProgress& progress, std::size_t folders);
    std::string UnclaimedText();
    bool IsEmptyFolder(std::uint32_t cluster);
    ClusterRuns PlanLiveFile(const EntryRef& file, std::uint32_t needed, Findings& found);
    /// `needed` is a file's count of clusters; folders have none. Returns what the check found of the entry.
    std::optional<FatCheck::Verdict> ReportVerdict(const EntryRef& entry, std::optional<std::uint32_t> needed,
                                                   Findings& found);

    /// Set by a successful `Mount`.
    std::optional<FatParameters> boot_;
    FatTable fat_;
    std::uint8_t fatCopy_ = 0;
    /// Made by the first job that needs it, for the table as it is loaded.
    std::unique_ptr<FatCheck> check_;
    std::optional<std::string> unclaimed_;
    /// By directory id, for the job that ran the check.
    std::unordered_map<std::int64_t, KeptFolder> kept_;
    std::size_t keptBytes_ = 0;
    /// While the check walks: how many folders have had each cluster in their chain.
    std::unordered_map<std::uint32_t, std::uint8_t> folderClaims_;
    bool checking_ = false;
    /// Where the check cut the chains of folders that share clusters with too many others, by first cluster. A job's
    /// walk reads them as the check did; a listing outside a job reads them whole.
    std::unordered_map<std::uint32_t, std::uint32_t> cutFolders_;
    bool inJob_ = false;
};

} // namespace partiscope
