#include "ui/jobs/FolderEntries.h"

#include <utility>

namespace partiscope {

FolderEntries::FolderEntries(TNerovate& volumes, int partition, FolderPath path) : path_(std::move(path)) {
    const ErrorWatch damage;
    reader_ = volumes.FindFirst(partition, path_, own_);
    own_.Folder = path_;
    NameIfSpoilt(damage);
}

bool FolderEntries::Next(TFsFindData& entry) {
    const ErrorWatch damage;
    bool found = false;
    do
        found = IsOpen() && reader_->FindNext(entry);
    while (found && entry.IsDots());
    NameIfSpoilt(damage);
    entry.Folder = path_;
    return found;
}

void FolderEntries::NameIfSpoilt(const ErrorWatch& damage) {
    if ((!IsOpen() || damage.SawError()) && !std::exchange(named_, true))
        ReportError(rmNone, ErrorCode::None, {}, rlError,
                    (IsOpen() ? "Can't read all of folder: " : "Can't read folder: ") + path_.Text());
}

} // namespace partiscope
