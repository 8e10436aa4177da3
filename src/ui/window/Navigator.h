#pragma once

#include "fs/VolumeManager.h"
#include "host/Host.h"
#include "ui/files/FilePane.h"
#include "ui/jobs/RecycleBin.h"
#include "ui/window/History.h"
#include "ui/window/StatusDisplay.h"

#include <QMenu>

namespace partiscope {

/// Knows where the user is and takes them elsewhere. The current partition changes only together with the file list,
/// so the list's entries are always read from the volume that they came from.
class Navigator {
public:
    Navigator(const host::Host& host, TNerovate& volumes, const ViewSettings& settings, StatusDisplay& status,
              FilePane& files);

    View CurrentView() const { return view_; }
    /// It stays while the drive page or search results are shown.
    int CurrentPartition() const { return currentPartition_; }
    /// The root on the drive page.
    const FolderPath& CurrentPath() const { return currentPath_; }
    std::string AddressText() const;
    /// Puts the present folder, or the drive page's name, into the status bar.
    void ShowCurrentPath();
    RecycleBin& Recycled() { return recycleBin_; }

    /// Opens a partition's volume. Returns its index, which a rescan on the way may have changed, or `NoPartition`.
    int DoScan(int index, bool reopen);
    /// Lists a folder of an open volume. A failure leaves everything as it was.
    bool ReadDir(int partition, const FolderPath& path);
    bool ReadDirNamed(int partition, std::string_view path);
    void RefreshFileList();
    /// False when the address names no lettered partition, or no folder on it; the root is then listed instead.
    bool GoToAddress(const std::string& address);
    void OpenFolder(const TFsFindData& entry);
    /// False at the root, which has no folder above it.
    bool LevelUp();

    void PlayClickSound();
    void ShowDriveView();
    void ShowSearchResults(const TDirListEx& results);

    bool CanGo(int delta) const { return history_.Peek(delta) != nullptr; }
    void GoHistory(int delta);
    /// `direction` is -1 for Back and 1 for Forward.
    void FillHistoryMenu(QMenu& menu, int direction);

    void Renumber(const Renumbering& newIndexOf);

    /// The address, or the list at it, has changed.
    std::function<void()> OnMoved;
    /// For the two views that others fill.
    std::function<void(Command)> OnCommand;

private:
    bool List(int partition, const FolderPath& path);
    void SetCurrentPath(View view);
    QAction* AddHistoryItem(QMenu& menu, const Address& address) const;

    host::Host host_;
    TNerovate& volumes_;
    const ViewSettings& settings_;
    StatusDisplay& status_;
    FilePane& files_;

    View view_ = View::Drives;
    int currentPartition_ = NoPartition;
    FolderPath currentPath_;
    History history_;
    RecycleBin recycleBin_;
};

} // namespace partiscope
