#pragma once

#include "fs/FileSystem.h"
#include "fs/ImageWriter.h"

#include <map>

namespace partiscope {

/// The one door to the disks. It owns the partition list and the reader of every opened volume, and names a volume by
/// its partition index. Handles must go before their volume is closed.
class TNerovate {
public:
    /// Scans the disks at once.
    TNerovate(Drives& drives, host::Files& files, bool floppySupport);

    Drives& Disks() { return drives_; }
    TPartitionTable& Table() { return table_; }
    const TPartitionTable& Table() const { return table_; }

    /// Null, after a report, when the volume cannot be read. It may rescan, and so change `index` (see `OnRenumber`).
    FileSystem* OpenVolume(int index, bool reopen);
    void CloseVolume(int index);
    /// Null when the volume is not open.
    FileSystem* FindVolume(int index) const;
    int IndexOf(const FileSystem& volume) const;
    /// `fkUnknown` and 0 when the volume is not open.
    TFsKind GetVolumeKind(int index) const;
    std::uint32_t GetClusterSize(int index) const;

    /// Open volumes follow their entries, and are closed when the entry is gone.
    Renumbering RescanDisks();
    /// Closes the volume and takes its entry out of sight.
    void Unmount(int index);

    /// These give nothing when the volume is not open. What the reading finds goes to `found`.
    std::optional<FolderPath> ResolvePath(int index, std::string_view path);
    /// `check` is that of the job that asks, made by `CheckVolume` for the same volume.
    TFsDirHandle FindFirst(int index, const FolderPath& path, TFsFindData& rec, Findings& found,
                           const VolumeCheck* check = nullptr);
    TFsFileHandle OpenFile(int index, TFatReadMode mode, const TFsFindData& entry, Findings& found,
                           const VolumeCheck* check = nullptr);
    /// Null when the volume is not open.
    std::unique_ptr<VolumeCheck> CheckVolume(int index, Findings& found, const CheckProgress& progress);
    void JudgeEntry(int index, const TFsFindData& entry, Findings& found, const VolumeCheck& check);
    void JudgeWholeRoot(int index, const VolumeCheck& check, Findings& found);

    bool CreateImage(const ImageRequest& request) { return WriteImage(drives_, files_, table_, request, OnProgress); }

    TProgressCallback OnProgress = [](int, const std::string&) { return true; };
    /// Tells whoever keeps partition indexes that they have moved or that entries are gone.
    std::function<void(const Renumbering&)> OnRenumber = [](const Renumbering&) {};
    /// While this answers true, as it must during a job, `OpenVolume` does not rescan.
    std::function<bool()> IndexesPinned = [] { return false; };

private:
    std::unique_ptr<FileSystem> MakeReader(const TPartitionEntry& entry);

    Drives& drives_;
    host::Files& files_;
    TPartitionTable table_;
    std::map<int, std::unique_ptr<FileSystem>> volumes_;
};

} // namespace partiscope
