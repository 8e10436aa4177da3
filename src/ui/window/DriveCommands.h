#pragma once

#include "ui/drives/DrivePage.h"
#include "ui/tree/FolderTree.h"
#include "ui/window/JobControl.h"
#include "ui/window/Navigator.h"

namespace partiscope {

/// Keeps the drive page and the tree's drive nodes filled, and carries out the commands on the selected drive.
class DriveCommands {
public:
    struct Collaborators {
        QWidget& Window;
        Drives& Disks;
        host::Host Host;
        TNerovate& Volumes;
        const ViewSettings& Settings;
        TListViewPart& Page;
        FolderTree& Tree;
        StatusDisplay& Status;
        JobControl& Jobs;
        Navigator& Location;
    };

    explicit DriveCommands(const Collaborators& collaborators) : with_(collaborators) {}

    /// Fills the rows and nodes anew, wherever the user is.
    void FillDriveList();
    /// The same once the present event is over, unless it is done by then. A rescan can happen under a tree node's
    /// own handler.
    void RefillSoon();
    /// Also shows the drive page, and warns when there is no NTFS partition.
    void RefreshDriveList(bool rescan);
    void WarnIfNoNtfs();

    DriveRef SelectedDrive() const;
    void OpenSelectedDrive(bool reopen);
    void ShowDriveProperties();
    void CreateImage();
    void MountImage();
    /// For a file that was dropped or named on the command line.
    void MountFile(const std::string& fileName);
    void UnmountImage();

private:
    Collaborators with_;
    bool stale_ = false;
};

} // namespace partiscope
