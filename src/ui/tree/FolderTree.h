#pragma once

#include "fs/VolumeManager.h"
#include "ui/common/ViewSettings.h"
#include "ui/drives/DriveRow.h"

#include <QTreeWidget>

namespace partiscope {

/// The drives and their folders. A node's folders are listed when it is expanded.
class FolderTree : public QTreeWidget {
public:
    struct Location {
        int PartIndex = NoPartition;
        FolderPath Path;
    };

    FolderTree(TNerovate& volumes, const ViewSettings& settings);

    /// Drops every folder node.
    void SetDrives(const std::vector<DriveRow>& rows);
    /// These select a node without opening it.
    void SyncTreeToPath(int partition, const FolderPath& path);
    void SelectFirstNode();
    void SelectNothing() { SelectQuietly(nullptr); }

    /// Opens a partition's volume and gives its index, or `NoPartition`.
    std::function<int(int partition)> OnScan;
    std::function<void()> OnFilled;
    std::function<void(const Location&)> OnOpenFolder;
    std::function<void()> OnOpenRoot;
    /// The drive is none for a root node.
    std::function<void(DriveRef, QPoint globalPosition)> OnContextMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void TVmainExpanding(QTreeWidgetItem& node);
    void TVmainCollapsing(QTreeWidgetItem& node);
    void TVmainChange();
    void ExpandAllBelow(QTreeWidgetItem& top);
    void DisplayDir(QTreeWidgetItem& node);
    bool CheckSubDirs(int partition, const FolderPath& path, const ListingFilter& filter);
    QTreeWidgetItem* FindDriveNode(int partition) const;
    void SelectQuietly(QTreeWidgetItem* node);

    TNerovate& volumes_;
    const ViewSettings& settings_;
    /// On while the program itself changes the selection.
    bool quiet_ = false;
};

} // namespace partiscope
