#include "ui/jobs/FolderEntries.h"

#include <utility>

namespace partiscope {

FolderEntries::FolderEntries(TNerovate& volumes, int partition, FolderPath path, Findings& job,
                             const VolumeCheck* check)
    : path_(std::move(path)), found_(std::make_unique<Findings>(Findings::Within(job))) {
    reader_ = volumes.FindFirst(partition, path_, own_, *found_, check);
    own_.Folder = path_;
    NameIfSpoilt();
}

bool FolderEntries::Next(TFsFindData& entry) {
    bool found = false;
    do
        found = IsOpen() && reader_->FindNext(entry);
    while (found && entry.IsDots());
    NameIfSpoilt();
    entry.Folder = path_;
    return found;
}

void FolderEntries::NameIfSpoilt() {
    if (Spoilt() && !std::exchange(named_, true))
        found_->Add(Findings::Damage, (IsOpen() ? "Can't read all of folder: " : "Can't read folder: ") + path_.Text());
}

} // namespace partiscope
