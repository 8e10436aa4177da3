#include "ui/tree/FolderTree.h"

#include "foundation/Unicode.h"
#include "ui/common/Artwork.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"
#include "ui/jobs/VolumePath.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace partiscope {
namespace {

/// A drive node holds its `DriveRef`, a folder node its directory id.
constexpr int DataRole = Qt::UserRole;

bool IsRoot(const QTreeWidgetItem& node) {
    return node.parent() == nullptr;
}

bool IsFolderNode(const QTreeWidgetItem& node) {
    return !IsRoot(node) && !IsRoot(*node.parent());
}

DriveRef DriveOf(const QTreeWidgetItem& node) {
    return DriveRef(node.data(0, DataRole).toInt());
}

void MarkHasChildren(QTreeWidgetItem& node, bool hasChildren) {
    node.setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                             : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* NewTreeNode(std::string_view text, const QIcon& image, qint64 data, bool hasChildren) {
    auto* node = new QTreeWidgetItem({ToQt(text)});
    node->setIcon(0, image);
    node->setData(0, DataRole, data);
    MarkHasChildren(*node, hasChildren);
    return node;
}

FolderTree::Location GetNodeLocation(const QTreeWidgetItem& node) {
    FolderTree::Location location{.Path = RootPath,
                                  .DirId = IsFolderNode(node) ? node.data(0, DataRole).toLongLong() : NoDirId};
    const QTreeWidgetItem* drive = &node;
    for (; IsFolderNode(*drive); drive = drive->parent())
        location.Path.insert(0, '\\' + drive->text(0).toStdString());
    location.PartIndex = DriveOf(*drive).Data();
    return location;
}

/// An address may be typed in either case, but an exact match goes first.
QTreeWidgetItem* FindChildNode(const QTreeWidgetItem& node, const QString& name) {
    for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < node.childCount(); ++i) {
            if (node.child(i)->text(0).compare(name, sensitivity) == 0)
                return node.child(i);
        }
    }
    return nullptr;
}

} // namespace

FolderTree::FolderTree(TNerovate& volumes, const ViewSettings& settings) : volumes_(volumes), settings_(settings) {
    setObjectName("TVmain");
    setFrameShape(NoFrame);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setIndentation(22);
    setIconSize({16, 16});
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { TVmainExpanding(*node); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { TVmainCollapsing(*node); });
    // Later, because opening a root node rebuilds the tree under the click.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!quiet_)
            QMetaObject::invokeMethod(
                this, [this] { TVmainChange(); }, Qt::QueuedConnection);
    });
}

void FolderTree::SetDrives(const std::vector<DriveRow>& rows) {
    const QScopedValueRollback quiet(quiet_, true);
    clear();
    const auto addRoot = [&](Msg caption, const char* image, DriveGroup first, DriveGroup last) {
        QList<QTreeWidgetItem*> drives;
        for (const DriveRow& row : rows) {
            if (row.Group >= first && row.Group <= last)
                drives.push_back(
                    NewTreeNode(row.Caption, Artwork(row.Image), row.Drive.Data(), row.Drive.IsPartition()));
        }
        if (drives.empty())
            return;
        QTreeWidgetItem* root = NewTreeNode(LngText(caption), Artwork(image), DriveRef().Data(), true);
        root->addChildren(drives);
        addTopLevelItem(root);
        root->setExpanded(true);
    };
    addRoot(Msg::MyComputerNode, "computer", GroupHardDisks, GroupRemovable);
    addRoot(Msg::PhysicalDrives, "drive-group", GroupPhysical, GroupPhysical);
    addRoot(Msg::DiskImages, "drive-group", GroupImages, GroupImages);
    SelectFirstNode();
}

void FolderTree::SelectFirstNode() {
    SelectQuietly(topLevelItem(0));
}

void FolderTree::SelectQuietly(QTreeWidgetItem* node) {
    const QScopedValueRollback quiet(quiet_, true);
    clearSelection();
    setCurrentItem(node);
}

QTreeWidgetItem* FolderTree::FindDriveNode(int partition) const {
    for (int root = 0; root < topLevelItemCount(); ++root) {
        for (int i = 0; i < topLevelItem(root)->childCount(); ++i) {
            if (DriveOf(*topLevelItem(root)->child(i)) == DriveRef(partition))
                return topLevelItem(root)->child(i);
        }
    }
    return nullptr;
}

void FolderTree::SyncTreeToPath(int partition, std::string_view path) {
    // Of two folders with one name, the one that the user chose stays selected.
    if (const auto chosen = selectedItems(); !chosen.empty()) {
        if (const Location at = GetNodeLocation(*chosen.front()); at.PartIndex == partition && at.Path == path)
            return;
    }
    QTreeWidgetItem* node = FindDriveNode(partition);
    for (const QString& name : ToQt(path).split('\\', Qt::SkipEmptyParts)) {
        if (node == nullptr)
            break;
        node->setExpanded(true);
        node = FindChildNode(*node, name);
    }
    SelectQuietly(node);
}

void FolderTree::TVmainExpanding(QTreeWidgetItem& node) {
    LogDebug("Expanding: " + node.text(0).toStdString());
    if (IsRoot(node) || node.childCount() > 0)
        return;
    try {
        DisplayDir(node);
    } catch (const std::exception& exception) {
        LogDebug(std::string("DisplayDir ") + exception.what());
    }
    MarkHasChildren(node, node.childCount() > 0);
}

void FolderTree::DisplayDir(QTreeWidgetItem& node) {
    const BusyCursor busy;
    const Location at = GetNodeLocation(node);
    const int partition = volumes_.FindVolume(at.PartIndex) != nullptr ? at.PartIndex : OnScan(at.PartIndex);
    TFsFindData own;
    const TFsDirHandle folder = at.DirId != NoDirId ? volumes_.FindFirstByRef(partition, own, at.DirId)
                                                    : volumes_.FindFirst(partition, at.Path, own);
    if (!folder)
        return;

    const ListingFilter filter(settings_, volumes_.GetVolumeKind(partition));
    const QIcon existing = Artwork("folder");
    const QIcon deleted = Artwork("folder-deleted");
    std::multimap<std::string, QTreeWidgetItem*> sorted;
    for (const TFsFindData& entry : ListFolder(*folder, filter)) {
        if (entry.IsFolder())
            sorted.emplace(CollationKey(entry.FileName),
                           NewTreeNode(entry.FileName, entry.IsDeleted() ? deleted : existing, entry.FileId,
                                       CheckSubDirs(partition, entry.FileId, filter)));
    }
    QList<QTreeWidgetItem*> children;
    for (const auto& child : sorted)
        children.push_back(child.second);
    node.addChildren(children);
    OnFilled();
}

bool FolderTree::CheckSubDirs(int partition, std::int64_t dirId, const ListingFilter& filter) {
    bool found = false;
    Guarded("CheckSubDirs: ", [&] {
        TFsFindData entry;
        const TFsDirHandle folder = volumes_.FindFirstByRef(partition, entry, dirId);
        while (!found && folder && folder->FindNext(entry))
            found = entry.IsFolder() && !entry.IsDots() && !filter.HidesAsSystemFile(entry);
    });
    return found;
}

void FolderTree::TVmainCollapsing(QTreeWidgetItem& node) {
    if (IsRoot(node)) {
        node.setExpanded(true);
    } else if (IsNTFSType(volumes_.Table().GetPartitionType(GetNodeLocation(node).PartIndex))) {
        // They are listed afresh at the next expansion.
        const QScopedValueRollback quiet(quiet_, true);
        qDeleteAll(node.takeChildren());
    }
}

void FolderTree::TVmainChange() {
    const QTreeWidgetItem* node = selectedItems().value(0);
    if (node == nullptr)
        return;
    LogDebug("Change: " + node->text(0).toStdString());
    if (IsRoot(*node))
        OnOpenRoot();
    else if (const Location at = GetNodeLocation(*node); at.PartIndex >= 0)
        OnOpenFolder(at);
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    // Asking for a node's menu does not open the node.
    if (event->button() != Qt::RightButton)
        QTreeWidget::mousePressEvent(event);
}

void FolderTree::contextMenuEvent(QContextMenuEvent* event) {
    const QTreeWidgetItem* node = event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : currentItem();
    if (node != nullptr && !IsFolderNode(*node))
        OnContextMenu(DriveOf(*node), event->globalPos());
}

} // namespace partiscope
