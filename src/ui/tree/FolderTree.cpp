/*
 * Shows drives and their folders as a tree that is filled on demand. SetDrives builds the roots
 * with their drive nodes; expanding a node runs DisplayDir, which opens the volume through OnScan
 * if it is not open yet, and collapsing a node on an NTFS volume discards its children. A
 * selection change is reported later from the event loop, through OnOpenRoot or OnOpenFolder,
 * unless it happened while quiet_ was on. The owner has to set the callbacks before the tree is
 * used.
 */
#include "ui/tree/FolderTree.h"

#include "foundation/Unicode.h"
#include "ui/common/Artwork.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <set>

namespace partiscope {
namespace {

/// Roots and drive nodes hold their `DriveRef` in this role.
constexpr int DriveRole = Qt::UserRole;

// The type itself is the mark of a folder: roots and drive nodes are plain items, and a
// dynamic_cast tells them apart.
struct FolderNode final : QTreeWidgetItem {
    explicit FolderNode(FolderTree::Location location) : At(std::move(location)) {}

    FolderTree::Location At;
};

bool IsRoot(const QTreeWidgetItem& node) {
    return node.parent() == nullptr;
}

// True at any depth under top, but false for top itself and for null, where the climb runs out of
// parents.
bool IsBelow(const QTreeWidgetItem* node, const QTreeWidgetItem& top) {
    while (node != nullptr && node->parent() != &top)
        node = node->parent();
    return node != nullptr;
}

bool IsFolderNode(const QTreeWidgetItem& node) {
    return dynamic_cast<const FolderNode*>(&node) != nullptr;
}

DriveRef DriveOf(const QTreeWidgetItem& node) {
    return DriveRef(node.data(0, DriveRole).toInt());
}

// ShowIndicator makes a node expandable while it still has no children, which is what lets its
// listing wait for the expansion.
void MarkHasChildren(QTreeWidgetItem& node, bool hasChildren) {
    node.setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                             : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* Dressed(QTreeWidgetItem* node, std::string_view text, const char* image, bool hasChildren) {
    node->setText(0, ToQt(text));
    node->setIcon(0, Artwork(image));
    MarkHasChildren(*node, hasChildren);
    return node;
}

QTreeWidgetItem* NewDriveNode(std::string_view text, const char* image, DriveRef drive, bool hasChildren) {
    auto* node = new QTreeWidgetItem;
    node->setData(0, DriveRole, drive.Data());
    return Dressed(node, text, image, hasChildren);
}

FolderTree::Location GetNodeLocation(const QTreeWidgetItem& node) {
    const auto* folder = dynamic_cast<const FolderNode*>(&node);
    return folder != nullptr ? folder->At : FolderTree::Location{DriveOf(node).Data()};
}

// Both the reference and the name have to match, so two entries that lead to one folder under
// different names stay distinct.
QTreeWidgetItem* FindChildNode(const QTreeWidgetItem& node, const FolderPath& folder) {
    for (int i = 0; i < node.childCount(); ++i) {
        const FolderPath child = GetNodeLocation(*node.child(i)).Path;
        if (child.Ref() == folder.Ref() && child.Name() == folder.Name())
            return node.child(i);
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
    // Clearing and refilling the tree changes the selection, which would otherwise be reported as
    // if the user had opened a node.
    const QScopedValueRollback quiet(quiet_, true);
    clear();
    // Takes the rows whose group lies between first and last inclusive, so it relies on the order
    // of DriveGroup. A range without rows gets no root.
    const auto addRoot = [&](Msg caption, const char* image, DriveGroup first, DriveGroup last) {
        QList<QTreeWidgetItem*> drives;
        for (const DriveRow& row : rows) {
            if (row.Group >= first && row.Group <= last)
                drives.push_back(NewDriveNode(row.Caption, row.Image, row.Drive, row.Drive.IsPartition()));
        }
        if (drives.empty())
            return;
        QTreeWidgetItem* root = NewDriveNode(LngText(caption), image, DriveRef(), true);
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

// The guard restores the former value, so a call from within SetDrives does not end the quiet
// there. Clearing first means that null leaves nothing selected.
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

void FolderTree::SyncTreeToPath(int partition, const FolderPath& path) {
    QTreeWidgetItem* node = FindDriveNode(partition);
    for (const FolderPath& step : path.Steps()) {
        if (node == nullptr)
            break;
        // Expanding comes before the search because it lists the children at once, through
        // TVmainExpanding. If a step is not found, node becomes null and the tree ends up with no
        // selection.
        node->setExpanded(true);
        node = FindChildNode(*node, step);
    }
    SelectQuietly(node);
}

void FolderTree::TVmainExpanding(QTreeWidgetItem& node) {
    LogDebug("Expanding: " + node.text(0).toStdString());
    // Children that are already there are not listed again; a root's are put in by SetDrives.
    if (IsRoot(node) || node.childCount() > 0)
        return;
    // This runs inside a Qt signal, through which an exception must not escape.
    try {
        DisplayDir(node);
    } catch (const std::exception& exception) {
        LogDebug(std::string("DisplayDir ") + exception.what());
    }
    // The mark now follows what was really listed, so a node whose listing was empty or failed
    // loses its indicator.
    MarkHasChildren(node, node.childCount() > 0);
}

void FolderTree::DisplayDir(QTreeWidgetItem& node) {
    const BusyCursor busy;
    const Location at = GetNodeLocation(node);
    // OnScan may answer with another index than the one asked for, so the children below are given
    // partition, not at.PartIndex.
    const int partition = volumes_.FindVolume(at.PartIndex) != nullptr ? at.PartIndex : OnScan(at.PartIndex);
    if (partition == NoPartition)
        return;

    Findings found;
    FolderEntries folder(volumes_, partition, at.Path, found);
    const ListingFilter filter(settings_, volumes_.GetVolumeKind(partition));
    // A multimap keeps entries with equal keys, such as a deleted and an existing folder of the
    // same name.
    std::multimap<std::string, QTreeWidgetItem*> sorted;
    for (const TFsFindData& entry : ListFolder(folder, filter)) {
        if (!entry.IsFolder())
            continue;
        const Location child{partition, entry.AsFolder()};
        sorted.emplace(CollationKey(entry.FileName),
                       Dressed(new FolderNode(child), entry.FileName, entry.IsDeleted() ? "folder-deleted" : "folder",
                               CheckSubDirs(partition, child.Path, filter)));
    }
    QList<QTreeWidgetItem*> children;
    for (const auto& child : sorted)
        children.push_back(child.second);
    node.addChildren(children);
    OnFilled();
}

// Looks one level ahead to decide whether a new node gets an indicator. It stops at the first
// folder that is not hidden as a system file, so a long listing need not be read to its end.
bool FolderTree::CheckSubDirs(int partition, const FolderPath& path, const ListingFilter& filter) {
    bool found = false;
    Guarded("CheckSubDirs: ", [&] {
        Findings reading;
        FolderEntries folder(volumes_, partition, path, reading);
        for (TFsFindData entry; !found && folder.Next(entry);)
            found = entry.IsFolder() && !filter.HidesAsSystemFile(entry);
    });
    return found;
}

/// Each folder is expanded once, however many entries lead to it, and not down to where Qt runs out of stack.
void FolderTree::ExpandAllBelow(QTreeWidgetItem& top) {
    constexpr int MaxDepth = 256;
    const BusyCursor busy;
    // Until then an expansion does not lay the whole tree out.
    scheduleDelayedItemsLayout();
    std::set<std::tuple<int, std::int64_t, bool>> seen;
    std::vector<QTreeWidgetItem*> level{&top};
    for (int depth = 0; depth < MaxDepth; ++depth) {
        // Goes breadth first: the exchange empties level, which then collects the next depth.
        // Expanding a node fills it before its children are gathered.
        for (QTreeWidgetItem* node : std::exchange(level, {})) {
            const Location at = GetNodeLocation(*node);
            // If two entries lead to folder 40 on partition 2, the second finds (2, 40, false) in
            // the set and stays as it is. Volume roots are not entered.
            if (!at.Path.IsRoot() && !seen.emplace(at.PartIndex, at.Path.Ref().FileId, at.Path.Ref().Deleted).second)
                continue;
            if (node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
                node->setExpanded(true);
            for (int i = 0; i < node->childCount(); ++i)
                level.push_back(node->child(i));
        }
    }
}

void FolderTree::TVmainCollapsing(QTreeWidgetItem& node) {
    // Roots are kept open by expanding them again straight away.
    if (IsRoot(node)) {
        node.setExpanded(true);
        return;
    }
    // The mark does not go out of sight with its node: it moves up, and the list follows it.
    if (IsBelow(selectedItems().value(0), node))
        setCurrentItem(&node, 0, QItemSelectionModel::ClearAndSelect);
    // On other volumes the children stay, and the next expansion just shows them. Here the
    // selection has already moved up, so no selected node is deleted.
    if (IsNTFSType(volumes_.Table().GetPartitionType(GetNodeLocation(node).PartIndex))) {
        // They are listed afresh at the next expansion.
        const QScopedValueRollback quiet(quiet_, true);
        qDeleteAll(node.takeChildren());
    }
}

void FolderTree::TVmainChange() {
    // The call was queued, so the selection is read afresh and may be empty by now.
    const QTreeWidgetItem* node = selectedItems().value(0);
    if (node == nullptr)
        return;
    LogDebug("Change: " + node->text(0).toStdString());
    if (IsRoot(*node))
        OnOpenRoot();
    else if (const Location at = GetNodeLocation(*node); at.PartIndex >= 0)
        OnOpenFolder(at);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    // Kept from the base class, whose own handling of the asterisk expands without the limits of
    // ExpandAllBelow.
    if (event->key() == Qt::Key_Asterisk && currentItem() != nullptr)
        ExpandAllBelow(*currentItem());
    else
        QTreeWidget::keyPressEvent(event);
}

void FolderTree::mouseMoveEvent(QMouseEvent* event) {
    // A click that slips is not to open every node on its way.
    if (event->buttons() == Qt::NoButton)
        QTreeWidget::mouseMoveEvent(event);
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    // Asking for a node's menu does not open the node.
    if (event->button() != Qt::RightButton)
        QTreeWidget::mousePressEvent(event);
}

void FolderTree::contextMenuEvent(QContextMenuEvent* event) {
    // A right press does not move the current item, so with the mouse the node is looked up under
    // the pointer. Folder nodes have no menu.
    const QTreeWidgetItem* node = event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : currentItem();
    if (node != nullptr && !IsFolderNode(*node))
        OnContextMenu(DriveOf(*node), event->globalPos());
}

} // namespace partiscope
