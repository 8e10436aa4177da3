#include "ui/jobs/FolderEntries.h"

#include "foundation/Format.h"

#include <utility>

namespace partiscope {

FolderEntries::FolderEntries(TNerovate& volumes, int partition, FolderPath path, Findings& job,
                             const VolumeCheck* check)
    : path_(std::move(path)), found_(std::make_unique<Findings>(Findings::About(job, path_.Text()))) {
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

/// The words tell sectors that could not be read from a folder that the volume shows not to be whole or right, whose
/// sectors all came. A folder whose damage the reader has named by its path needs no word of this.
void FolderEntries::NameIfSpoilt() {
    if (named_)
        return;
    named_ = true;
    if (!IsOpen()) {
        // A reader that will not open a folder for what the volume shows of it has named the folder in saying so.
        if (!found_->Saw(Findings::Damage) || found_->SawUnnamed(Findings::Damage))
            found_->Add(Findings::Damage, FormatText(LngText(Msg::CannotReadFolder), path_.Text()));
    } else if (found_->Saw(Findings::Unread)) {
        found_->Add(Findings::Unread, FormatText(LngText(Msg::CannotReadAllOfFolder), path_.Text()));
    } else if (found_->SawUnnamed(Findings::Damage)) {
        found_->Add(Findings::Damage, FormatText(LngText(Msg::DamageInFolder), path_.Text()));
    } else {
        named_ = false;
    }
}

} // namespace partiscope
