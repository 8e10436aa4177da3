#pragma once

#include "disk/PartitionTypes.h"
#include "disk/SectorReader.h"
#include "foundation/Report.h"
#include "fs/FindData.h"

namespace partiscope {

/// How the clusters of a FAT file are found. NTFS knows where a file lies and ignores this.
enum TFatReadMode : int {
    /// Along the FAT chain, a free entry counting as a link to the next cluster.
    frmChain = -1,
    frmContiguous = -5,
    /// Consecutive clusters, skipping those in use.
    frmFreeClusters = -6,
};

/// A folder being listed.
class FolderReader {
public:
    virtual ~FolderReader() = default;

    /// Gives what the folder holds on disk, "." and ".." included. At the end it leaves `rec` as it was.
    virtual bool FindNext(TFsFindData& rec) = 0;
    /// Whether the folder itself is deleted. A deleted entry can also be what renaming a live folder left behind.
    virtual bool IsDeleted() const { return false; }
};

/// A file being read from front to back.
class FileReader {
public:
    /// The least that `GetReadBlockSize` answers.
    static constexpr std::size_t MinBlockSize = 0x80000;

    virtual ~FileReader() = default;

    /// Returns the number of bytes delivered. 0 before the file's end means that the rest cannot be read, which has
    /// been reported. The buffer has `GetReadBlockSize` bytes.
    virtual std::size_t ReadFile(MutableBytes buffer) = 0;
    virtual bool IsEof() const = 0;
    virtual std::uint64_t GetFileSize() const = 0;
    virtual std::size_t GetReadBlockSize() const = 0;
    /// Moves past zeros that the volume does not store, of which there can be terabytes. False when there are none.
    virtual bool SkipHole() { return false; }
};

/// Both are empty after a failure, and must go before the reader that made them and the findings that they were given.
using TFsDirHandle = std::unique_ptr<FolderReader>;
using TFsFileHandle = std::unique_ptr<FileReader>;

/// Tells how far a look at the whole volume has come, in folders, and lets the window answer. It throws to stop.
using CheckProgress = std::function<void(std::size_t folders)>;

/// What one job's look at the whole volume found, and what it read that the job's own walk may use again. The job owns
/// it and hands it to each of its opens; it ends with the job, and must go before the reader that made it. An open
/// without one judges a file or folder by what it shows of itself alone, whatever ran before.
class VolumeCheck {
public:
    VolumeCheck() = default;
    VolumeCheck(const VolumeCheck&) = delete;
    VolumeCheck& operator=(const VolumeCheck&) = delete;
    virtual ~VolumeCheck() = default;
};

/// The reader of one volume. It is brought up by `Mount`, `Init` and `Analyze`, in that order; a step that fails
/// has reported why. Whatever shows that a file or folder is not whole goes to the findings of the call that opened it,
/// on opening or on reading, and what can be had is still delivered.
class FileSystem {
public:
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    /// `fkFat` or `fkNtfs`.
    virtual TFsKind GetKind() const = 0;
    virtual bool Mount() = 0;
    virtual bool Init(std::uint8_t /*fatCopy*/) { return true; }
    virtual void Analyze() {}

    /// 0 before `Mount`.
    std::uint32_t GetClusterSize() const { return disk_.ClusterSize(); }
    virtual std::int64_t RootDirId() const = 0;

    /// The folder of a path like `\docs\letters`; empty, after a report, when there is none.
    std::optional<FolderPath> ResolvePath(std::string_view path);
    /// Each fills `rec` with the folder's own record, which is named "..". `check` is that of the job that asks, if
    /// any.
    virtual TFsDirHandle FindFirstByRef(TFsFindData& rec, const EntryRef& folder, Findings& found,
                                        const VolumeCheck* check) = 0;
    TFsDirHandle FindFirst(const FolderPath& path, TFsFindData& rec, Findings& found,
                           const VolumeCheck* check = nullptr);
    /// Whether a folder's entry leads back to the root, which is entered only as the root. Such an entry is damage,
    /// which opening it names as it fails.
    virtual bool LeadsToRoot(const EntryRef& /*folder*/) const { return false; }

    /// Done once by a save or a search, inside its stop, before it opens anything; a listing does not wait for it.
    /// What mounting found of the whole volume goes to `found` first. A reader that must see the whole volume to vouch
    /// for a file or folder then looks at it, and the result tells the findings of each open that is handed it what it
    /// found of that file or folder. Never null.
    std::unique_ptr<VolumeCheck> CheckVolume(Findings& found, const CheckProgress& progress);
    /// Tells a job that takes in everything of what has no file or folder to be told by, such as names that are
    /// missing.
    virtual void JudgeWholeRoot(const VolumeCheck& /*check*/, Findings& /*found*/) {}

    /// `size` is that of the directory entry; only FAT has no other.
    virtual TFsFileHandle OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size, Findings& found,
                                   const VolumeCheck* check) = 0;
    /// Tells `found` what `check` holds against an entry that the job meets but does not open, as a search meets the
    /// files that it does not read.
    virtual void JudgeEntry(const TFsFindData& /*entry*/, Findings& /*found*/, const VolumeCheck& /*check*/) {}

protected:
    FileSystem(Drives& drives, const TPartitionEntry& entry, TReportModule module, ErrorCode notFound);

    TDskIO& Disk() { return disk_; }
    /// Reports a volume that could not be opened.
    bool CheckOpen() const;
    /// Without the retry, whose zeros would be taken for a foreign file system.
    host::Result<Bytes> ReadFirstSector();

    static TFsFindData OwnRecord() { return {.FileName = "..", .Attributes = faDirectory}; }

    /// What a look at the whole volume finds, by the reader's own rules; by default, nothing.
    virtual std::unique_ptr<VolumeCheck> RunCheck(const CheckProgress& /*progress*/) {
        return std::make_unique<VolumeCheck>();
    }
    /// What mounting found that concerns the whole volume, such as a part of a table that could not be read. It is
    /// a line of the log when it is found, and goes to every job.
    Findings& MountFindings() { return mountFound_; }

private:
    std::optional<FolderPath> FindInDirectory(std::string_view name, const FolderPath& parent);

    TDskIO disk_;
    Findings mountFound_ = Findings::Kept();
    std::error_code openError_;
    TReportModule module_;
    ErrorCode notFound_;
};

} // namespace partiscope
