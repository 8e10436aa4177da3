/*
 * Fills the drive page and the tree from one set of rows, and carries out commands on the row that
 * the page has selected. Mounting and unmounting change the partition table, then refill both
 * lists and return to the drive page. A partition opens through the navigator's scan, while
 * imaging runs as a job that reports through the volume manager.
 */
#include "ui/window/DriveCommands.h"

#include "foundation/Format.h"
#include "ui/common/Messages.h"
#include "ui/dialogs/ImageDialogs.h"
#include "ui/dialogs/PropertyDialogs.h"
#include "ui/window/CopyJob.h"

#include <QTimer>

namespace partiscope {

void DriveCommands::FillDriveList() {
    const std::vector<DriveRow> rows = ListDriveRows(with_.Volumes.Table(), with_.Settings.ShowPhysicalDrives);
    with_.Tree.SetDrives(rows);
    with_.Page.SetRows(rows);
    stale_ = false;
}

void DriveCommands::RefillSoon() {
    stale_ = true;
    // With the window as context, the call is dropped if the window goes first. Of several
    // requests in one event only the first to run refills, as it clears `stale_`; a direct
    // FillDriveList in between does the same.
    QTimer::singleShot(0, &with_.Window, [this] {
        if (stale_)
            FillDriveList();
    });
}

void DriveCommands::RefreshDriveList(bool rescan) {
    {
        const BusyCursor busy;
        if (rescan)
            with_.Volumes.RescanDisks();
        FillDriveList();
        with_.Location.ShowDriveView();
    }
    WarnIfNoNtfs();
}

void DriveCommands::WarnIfNoNtfs() {
    if (!HasNtfsPartition(with_.Volumes.Table()))
        ShowWarning(&with_.Window, "There are no NTFS disks on your computer.");
}

DriveRef DriveCommands::SelectedDrive() const {
    const DriveRow* row = with_.Page.SelectedRow();
    return row != nullptr ? row->Drive : DriveRef();
}

void DriveCommands::OpenSelectedDrive(bool reopen) {
    const DriveRef drive = SelectedDrive();
    if (drive.IsDisk())
        ShowDriveProperties();
    else if (drive.IsPartition())
        with_.Location.ReadDir(with_.Location.DoScan(drive.Index(), reopen), FolderPath());
}

void DriveCommands::ShowDriveProperties() {
    using Pages = TfmDriveProperties::Pages;
    const TPartitionTable& table = with_.Volumes.Table();
    const DriveRef drive = SelectedDrive();
    // A disk has no entry of its own here, so the first entry found for it stands in.
    const TPartitionEntry* entry = drive.IsDisk() ? table.FirstOfDisk(drive.Index()) : table.Find(drive.Index());
    if (entry == nullptr) {
        ShowError(&with_.Window, LngText(drive ? Msg::NoProperties : Msg::SelectDriveFirst));
        return;
    }
    const Pages ofPartition = with_.Settings.EnableSimpleMode ? Pages::Simple : Pages::Advanced;
    // The dialog takes a position in the table, which is the entry's distance from the first one:
    // the third entry gives 2.
    TfmDriveProperties(&with_.Window, with_.Disks, with_.Host.files, table,
                       static_cast<int>(entry - table.Items().data()), drive.IsDisk() ? Pages::DiskOnly : ofPartition)
        .ShowModal();
}

void DriveCommands::CreateImage() {
    const DriveRef drive = SelectedDrive();
    if (!drive) {
        ShowError(&with_.Window, LngText(Msg::SelectDriveFirst));
        return;
    }
    TfmCreateImage dialog(&with_.Window, with_.Host.system, with_.Page.SelectedRow()->Caption);
    if (!dialog.ShowModal())
        return;
    ImageRequest request = dialog.Request();
    request.Index = drive.Index();
    request.IsDisk = drive.IsDisk();

    with_.Status.SetStatusText(FormatText(LngText(Msg::Saving), request.FileName));
    RunCopyJob(JobControl::Job::Imaging, "CreateImage: ", with_.Jobs, with_.Status, with_.Location,
               [&](const TProgressCallback& progress) {
                   with_.Volumes.OnProgress = progress;
                   return with_.Volumes.CreateImage(request);
               });
}

void DriveCommands::MountImage() {
    TfmConnectImage dialog(&with_.Window, with_.Host.system);
    // A cancelled dialog or an image that AddImage turns down leaves the lists and the view as
    // they are.
    if (dialog.ShowModal() && with_.Volumes.Table().AddImage(dialog.GetImageName()))
        RefreshDriveList(false);
}

void DriveCommands::MountFile(const std::string& fileName) {
    with_.Volumes.Table().AddImage(fileName);
    RefreshDriveList(false);
}

void DriveCommands::UnmountImage() {
    const TPartitionTable& table = with_.Volumes.Table();
    const DriveRef drive = SelectedDrive();
    if (!IsMountedImage(table, drive))
        return;
    for (int index = 0; index < table.Count(); ++index) {
        // A selected partition matches its own index alone. A selected disk matches the index of
        // each entry with its DiskID, so all partitions of an image go together.
        if (drive == DriveRef(index) || drive == DriveRef::Disk(table.Find(index)->DiskID))
            with_.Volumes.Unmount(index);
    }
    RefreshDriveList(false);
}

} // namespace partiscope
