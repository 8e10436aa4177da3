#include "ui/window/SaveRunner.h"

#include "ui/common/Controls.h"
#include "ui/dialogs/SaveDialog.h"
#include "ui/files/FileDrag.h"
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
    Save(selection, dialog.Params());
}

void SaveRunner::Save(const Selection& selection, const TSaveParams& params) {
    RunCopyJob(JobControl::Job::Saving, "SaveSelected: ", with_.Jobs, with_.Status, with_.Location,
               [&](const TProgressCallback& progress) {
                   return SaveJob(with_.Volumes, with_.Host.files, params, progress)
                       .SaveSelected(selection.Entries, selection.Partition);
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

std::optional<SaveRunner::Drag> SaveRunner::PrepareDrag() {
    Selection selection = TakeSelection();
    const auto folder = selection.Entries.empty() ? std::nullopt : GetDragTempFolder();
    const auto cursor = folder ? with_.Host.files.OpenFolder(*folder) : std::errc::no_such_file_or_directory;
    if (!folder || !cursor)
        return std::nullopt;

    Drag drag{.Folder = *folder};
    for (const std::string& name : GiveHostNames(selection.Entries, (*cursor)->NameLimit()))
        drag.Files.push_back(*folder / name);
    drag.Dragged = std::move(selection);
    return drag;
}

void SaveRunner::DragOut() {
    const auto drag = with_.Jobs.Idle() ? PrepareDrag() : std::nullopt;
    if (!drag)
        return;
    bool dropped = false;
    TDropFileSource source(drag->Files, [&] {
        dropped = true;
        DragSourceDrop(*drag);
    });
    LogDebug("Execute Start");
    source.RunDrag(with_.Files, with_.Types.IconOf(drag->Dragged.Entries.front()));
    if (!dropped) {
        LogDebug("Removing tmp");
        with_.Host.files.DeleteTree(drag->Folder);
    }
    LogDebug("Execute Done");
}

void SaveRunner::DragSourceDrop(const Drag& drag) {
    const Selection& dragged = drag.Dragged;
    Save(dragged, {.OutDir = drag.Folder, .SaveDirs = true});
    if (IsLargeFatPartitionType(with_.Volumes.Table().GetPartitionType(dragged.Partition)) &&
        std::ranges::any_of(dragged.Entries, &TFsFindData::IsDeleted))
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::UseSaveSelected));
}

} // namespace partiscope
