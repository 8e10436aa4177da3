#include "ui/window/SaveRunner.h"

#include "ui/common/Controls.h"
#include "ui/dialogs/SaveDialog.h"
#include "ui/files/FileSummary.h"
#include "ui/jobs/SaveJob.h"
#include "ui/window/CopyJob.h"

namespace partiscope {

SaveRunner::Selection SaveRunner::TakeSelection() const {
    Selection selection{.Partition = with_.Location.CurrentPartition()};
    for (const int row : with_.Files.SelectedRows()) {
        const TFsFindData& entry = with_.Files.FileList().Items(row);
        if (entry.IsSearchHit())
            selection.Partition = entry.PartIndex;
        if (!entry.IsDots() && !IsNoHitsRow(entry))
            selection.Entries.push_back(entry);
    }
    return selection;
}

void SaveRunner::SaveSelected() {
    const Selection selection = TakeSelection();
    if (selection.Entries.empty())
        return;
    TfmSave dialog(&with_.Window, with_.Host, with_.Volumes.Table(), selection.Partition, usedFolders_);
    if (!dialog.ShowModal())
        return;
    AppendIfNew(usedFolders_, dialog.Params().OutDir);
    Save(selection, dialog.Params(), [] { return true; });
}

bool SaveRunner::Save(const Selection& selection, const TSaveParams& params, const std::function<bool()>& deliver) {
    return RunCopyJob(JobControl::Job::Saving, "SaveSelected: ", with_.Jobs, with_.Status, with_.Location,
                      [&](const TProgressCallback& progress) {
                          SaveJob job(with_.Volumes, with_.Host.files, params, progress);
                          return job.SaveSelected(selection.Entries, selection.Partition) && deliver();
                      });
}

/// Each drag has a folder of its own. A file manager may still be copying from it long after the drop, so it goes
/// only with the temporary folder, at the program's end.
std::optional<std::filesystem::path> SaveRunner::GetDragTempFolder() {
    const auto temp = with_.Host.files.GetTempFolder();
    const std::filesystem::path folder = temp.ValueOr({}) / "$SAVED4BDC5" / std::to_string(++drags_);
    if (const auto error = temp ? with_.Host.files.CreateFolders(folder) : temp.Error()) {
        ReportError(rmNone, ErrorCode::CreateFolder, error, rlError, folder.string());
        return std::nullopt;
    }
    LogDebug("Temp dir: " + folder.string());
    return folder;
}

void SaveRunner::DragOut(const QMouseEvent& start) {
    const Selection selection = with_.Jobs.Idle() ? TakeSelection() : Selection();
    const auto folder = selection.Entries.empty() ? std::nullopt : GetDragTempFolder();
    if (!folder)
        return;
    // The last job's "Saving done" must not seem to be the outcome of this drag.
    with_.Location.ShowCurrentPath();
    LogDebug("Execute Start");
    if (!Offer(selection, *folder) || !dragSource_->RunDrag(start) || !DragSourceDrop(selection, *folder)) {
        LogDebug("Removing tmp");
        with_.Host.files.DeleteTree(*folder);
    }
    LogDebug("Execute Done");
}

/// Makes a drag source for the names that the copies of the entries will have.
bool SaveRunner::Offer(const Selection& selection, const std::filesystem::path& folder) {
    const auto fail = [](std::error_code error) {
        ReportError(rmNone, ErrorCode::None, error, rlError, LngText(Msg::CannotDragOut));
        return false;
    };
    const auto cursor = with_.Host.files.OpenFolder(folder);
    if (!cursor || !TDropFileSource::IsPossible())
        return fail(cursor.Error());
    std::vector<std::filesystem::path> files;
    for (const std::string& name :
         GiveHostNames(with_.Volumes, selection.Entries, selection.Partition, (*cursor)->NameLimit()))
        files.push_back(folder / name);
    // Only a selection of labels without data gives no file.
    if (files.empty())
        return false;
    auto offer = with_.Host.desktop.OfferFiles(files);
    if (!offer)
        return fail(offer.Error());
    dragSource_ = std::make_unique<TDropFileSource>(std::move(*offer));
    return true;
}

bool SaveRunner::DragSourceDrop(const Selection& dragged, const std::filesystem::path& folder) {
    const bool dropped = Save(dragged, {.OutDir = folder, .SaveDirs = true}, [this] {
        const bool taken = dragSource_->Drop();
        if (!taken)
            ReportError(rmNone, ErrorCode::SaveFile, {}, rlError, LngText(Msg::DropTaken));
        return taken;
    });
    const bool doubtful = IsLargeFatPartitionType(with_.Volumes.Table().GetPartitionType(dragged.Partition)) &&
                          std::ranges::any_of(dragged.Entries, &TFsFindData::IsDeleted);
    // A drop asks nothing of how the files were deleted, which on a large FAT volume decides how they are read.
    if (doubtful)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::UseSaveSelected));
    return dropped;
}

} // namespace partiscope
