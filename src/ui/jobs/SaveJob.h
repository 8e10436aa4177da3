#pragma once

#include "foundation/FileNames.h"
#include "ui/jobs/FolderWalk.h"
#include "ui/jobs/SaveParams.h"
#include "ui/jobs/StopCheck.h"

namespace partiscope {

/// FAT keeps the volume's label as an entry, which names the volume and is no file. One that owns clusters hides data
/// in them.
enum class LabelKind { NoLabel, Empty, HoldsData };
LabelKind KindOfLabel(const TNerovate& volumes, int partition, const TFsFindData& entry);

/// The names that the entries get when they are saved into an empty folder. Entries that are no search hits lie on
/// `partition`. Folders of one name are merged, so that name comes once.
std::vector<std::string> GiveHostNames(const TNerovate& volumes, const std::vector<TFsFindData>& entries, int partition,
                                       std::size_t nameLimit);

/// Copies files and folders out of open volumes. It creates only new files, and only below the output folder.
class SaveJob {
public:
    /// `progress` is called for every entry, block and retried sector, but never with `ProgressEnd`.
    SaveJob(TNerovate& volumes, host::Files& files, TSaveParams params, TProgressCallback progress);

    /// Entries that are no search hits lie on `partition`. True only when every byte of everything was saved; a
    /// failure or a stop has been reported, and leaves what was written so far.
    bool SaveSelected(const std::vector<TFsFindData>& entries, int partition);

private:
    struct Label {
        int Partition;
        TFsFindData Entry;
    };

    /// Whether `entries` hold every live entry of the root of `partition`, so that the save takes in all of it.
    bool TakesInRoot(const std::vector<TFsFindData>& entries, int partition);
    void SaveTree(FolderWalk& walk, int partition, const TFsFindData& top);
    void SaveEntry(FolderWalk& walk, int partition, const TFsFindData& entry);
    void SaveDir(FolderWalk& walk, const TFsFindData& entry);
    /// Shows the folder being saved into, and lets the window answer.
    void StartEntry();
    void SaveLabels();
    /// Saves under `hostName`, before it is cleaned and numbered. Returns the path of the copy; empty when none was
    /// made.
    std::string SaveFile(int partition, const TFsFindData& entry, std::string_view hostName);
    struct Copy {
        /// Where the file was made, as shown.
        std::string Name;
        std::unique_ptr<host::OutputFile> Target;
        std::uint64_t Size = 0;
        std::uint64_t Written = 0;
        bool Opened = false;
        /// The source gave out before its end.
        bool Short = false;
    };
    /// Returns the host's reason when the fault is the host's.
    std::error_code CopyFile(int partition, const TFsFindData& entry, std::string_view hostName, Findings& found,
                             Copy& copy);
    std::error_code CopyBlocks(FileReader& source, Copy& copy);
    /// Reports a failure of the job's own, which the volume has no part in.
    void Fail(ErrorCode code, std::error_code error, std::string_view text);
    bool EnterHostFolder(std::string_view name);
    void LeaveHostFolder();

    TNerovate& volumes_;
    host::Files& files_;
    TSaveParams params_;
    StopCheck stop_;
    /// What every read of the job found, and whether anything of its own failed.
    Findings found_;
    bool failed_ = false;
    JobChecks checks_;
    /// What the progress display is to show.
    int percent_ = 0;
    std::string progressText_;

    /// Empty once it has lost its way, when there is no telling where further files would land.
    std::unique_ptr<host::FolderCursor> cursor_;
    std::optional<FileNamer> namer_;
    /// Where the cursor stands, with a trailing slash. It is only ever shown, never opened.
    std::string hostFolder_;
    /// Labels that hold data, for each folder that the cursor has entered below the output folder, and for that. They
    /// are saved at their folder's end, so that no entry loses its name to one.
    std::vector<std::vector<Label>> labels_;
    Bytes buffer_;
};

} // namespace partiscope
