/*
 * Moves the file list between folders, the drive page and search results, and keeps the view,
 * partition and path in step with it. An address goes through DoScan, which opens the volume, then
 * to List, which fills the model first and changes the current place only once that has worked.
 * Each of the three views ends in SetCurrentPath, which records history, sets the status text and
 * calls OnMoved, so OnMoved has to be set before the first move.
 */
#include "ui/window/Navigator.h"

#include "foundation/Unicode.h"
#include "ui/common/Artwork.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"

namespace partiscope {

Navigator::Navigator(const host::Host& host, TNerovate& volumes, const ViewSettings& settings, StatusDisplay& status,
                     FilePane& files)
    : host_(host), volumes_(volumes), settings_(settings), status_(status), files_(files),
      recycleBin_(host.desktop, volumes.Table()) {}

std::string Navigator::AddressText() const {
    if (view_ != View::Folder)
        return LngText(view_ == View::Drives ? Msg::MyComputer : Msg::SearchResults);
    const std::string text = volumes_.Table().GetPartitionName(currentPartition_, true) + currentPath_.Text();
    // Below the root the last character, the path's closing separator, is cut off: "\Docs\" is
    // shown as "\Docs". The root keeps its text whole.
    return currentPath_.IsRoot() ? text : text.substr(0, text.size() - 1);
}

void Navigator::ShowCurrentPath() {
    status_.SetStatusText(AddressText());
}

// Callers update the list, the partition and the path first, since all three are read here and
// OnMoved's receiver may ask for them.
void Navigator::SetCurrentPath(View view) {
    view_ = view;
    files_.ShowEmptyNotice(view == View::Folder && files_.FileList().Count() == 0,
                           IsNTFSType(volumes_.Table().GetPartitionType(currentPartition_)));
    // Only a folder's address carries a partition and a path. The other two views are told apart
    // by their kind alone.
    history_.AddHistory(view == View::Folder ? Address{view, currentPartition_, currentPath_} : Address{view});
    ShowCurrentPath();
    OnMoved();
}

int Navigator::DoScan(int index, bool reopen) {
    const BusyCursor busy;
    status_.SetStatusText(LngText(Msg::Analyzing) + ' ' + volumes_.Table().GetPartitionName(index, true));
    // Draws the text at once. An ordinary update would wait for the event loop, perhaps until the
    // volume has been opened.
    status_.repaint();
    const FileSystem* volume = nullptr;
    recycleBin_.Forget();
    Guarded("DoScan: ", [&] { volume = volumes_.OpenVolume(index, reopen); });
    if (volume == nullptr) {
        ShowCurrentPath();
        return NoPartition;
    }
    status_.SetStatusText(LngText(Msg::AnalyzeComplete));
    // Callers must go on with this index and not with the one they passed in.
    return volumes_.IndexOf(*volume);
}

bool Navigator::ReadDir(int partition, const FolderPath& path) {
    if (!List(partition, path))
        return false;
    files_.FocusRow(0, settings_.ShowLevelUpDoubleDot);
    return true;
}

bool Navigator::ReadDirNamed(int partition, std::string_view path) {
    std::optional<FolderPath> folder;
    // `folder` stays empty when the path cannot be resolved, which keeps a failure distinct from
    // the root.
    Guarded("ReadDir: ", [&] { folder = volumes_.ResolvePath(partition, path); });
    return folder && ReadDir(partition, *folder);
}

bool Navigator::List(int partition, const FolderPath& path) {
    const BusyCursor busy;
    Findings found;
    bool listed = false;
    Guarded("ReadDir: ", [&] {
        // The volume must already be open, as after DoScan; nothing here opens it.
        if (volumes_.FindVolume(partition) == nullptr)
            return;
        FolderEntries folder(volumes_, partition, path, found);
        if (!folder.IsOpen())
            return;
        TDirListEx list = ListFolder(folder, ListingFilter(settings_, volumes_.GetVolumeKind(partition)));
        for (TFsFindData& entry : list)
            recycleBin_.Mark(entry, partition);
        // The folder's own entry joins after the loop, so it is never marked, but before the list
        // is sorted and shown.
        if (settings_.ShowLevelUpDoubleDot)
            list.Add(folder.Own());
        files_.Model().ShowSorted(std::move(list));
        // Set last, so that a listing broken off at an earlier step leaves the partition, path and
        // history alone.
        listed = true;
    });
    if (!listed) {
        // DoScan may have left its own text in the status bar, so the unchanged address is put
        // back.
        ShowCurrentPath();
        return false;
    }
    currentPartition_ = partition;
    currentPath_ = path;
    SetCurrentPath(View::Folder);
    PlayClickSound();
    // The note replaces whatever the message area shows, so it is left out when the listing has
    // set Spoilt.
    if (!found.Spoilt())
        status_.ShowFilterNote();
    return true;
}

void Navigator::RefreshFileList() {
    // Taken before List, which replaces the rows.
    const int index = files_.ItemIndex();
    if (view_ != View::Drives && List(currentPartition_, currentPath_))
        files_.FocusRow(index, true);
}

bool Navigator::GoToAddress(const std::string& address) {
    // Without the colon, "Hidden FAT 16 Volume 1" would open drive H.
    const bool lettered = address.size() == 1 || (address.size() > 1 && address[1] == ':');
    // "c:\docs" looks up 'C' and leaves "\docs" as the path; "c" and "c:" leave an empty one. An
    // empty address is not lettered, so its first character is never read.
    const int index = lettered ? volumes_.Table().IndexOfLetter(AsciiUpper(address[0])) : NoPartition;
    const int partition = index != NoPartition ? DoScan(index, false) : NoPartition;
    if (partition == NoPartition)
        return false;
    if (ReadDirNamed(partition, address.size() > 2 ? address.substr(2) : ""))
        return true;
    ReadDir(partition, FolderPath());
    return false;
}

void Navigator::OpenFolder(const TFsFindData& entry) {
    // Hits can come from several partitions and bring their own index; other entries belong to the
    // current partition.
    ReadDir(entry.IsSearchHit() ? entry.PartIndex : currentPartition_, entry.AsFolder());
}

bool Navigator::LevelUp() {
    // A copy, because List overwrites `currentPath_` with the parent.
    const FolderPath left = currentPath_;
    if (left.IsRoot())
        return false;
    if (List(currentPartition_, left.Parent())) {
        const TDirListEx& list = files_.FileList();
        // Finds the folder just left in its parent's list, by reference and name together, so that
        // the focus lands on it.
        const auto row = std::ranges::find_if(
            list, [&](const TFsFindData& entry) { return entry.Ref() == left.Ref() && entry.FileName == left.Name(); });
        files_.FocusRow(static_cast<int>(row - list.begin()), true);
    }
    // Also true when the parent could not be listed; false is kept for the root.
    return true;
}

void Navigator::PlayClickSound() {
    host_.desktop.PlaySound(host_.system.ProgramFolder() / "click.wav");
}

void Navigator::ShowDriveView() {
    currentPath_ = {};
    files_.Model().ShowAsIs({});
    SetCurrentPath(View::Drives);
}

void Navigator::ShowSearchResults(const TDirListEx& results) {
    files_.Model().ShowAsIs(results);
    SetCurrentPath(View::SearchResults);
    // In place of the count of objects that a folder gets.
    ShowCurrentPath();
}

void Navigator::GoHistory(int delta) {
    history_.Go(delta, [this](const Address& address) {
        if (address.Kind != View::Folder)
            OnCommand(address.Kind == View::Drives ? Command::ShowDrives : Command::ShowSearchResults);
        else if (!ReadDir(address.Partition, address.Path))
            OnMoved();
    });
}

void Navigator::FillHistoryMenu(QMenu& menu, int direction) {
    // Clearing deletes the actions that the menu owns, and their connections with them, so
    // refilling adds no second handler.
    menu.clear();
    // Either list has its latest address on top.
    std::vector<int> deltas;
    for (int delta = direction; CanGo(delta); delta += direction)
        deltas.push_back(delta);
    // Back collects -1, -2, -3 and keeps that order; Forward collects 1, 2, 3 and becomes 3, 2, 1.
    std::ranges::sort(deltas, std::greater());
    for (const int delta : deltas)
        QObject::connect(AddHistoryItem(menu, *history_.Peek(delta)), &QAction::triggered, &menu,
                         [=, this] { GoHistory(delta); });
}

QAction* Navigator::AddHistoryItem(QMenu& menu, const Address& address) const {
    if (address.Kind == View::Drives)
        return menu.addAction(Artwork("computer"), ToQt(Msg::MyComputer));
    if (address.Kind == View::SearchResults)
        return menu.addAction(Artwork("search"), ToQt(Msg::SearchResults));
    if (address.Path.IsRoot())
        return menu.addAction(Artwork("partition"),
                              PlainCaption(volumes_.Table().GetPartitionName(address.Partition, false)));
    return menu.addAction(Artwork("folder"), PlainCaption(address.Path.Name()));
}

void Navigator::Renumber(const Renumbering& newIndexOf) {
    // Comes before ShowDriveView, which adds to the history and so needs it renumbered already.
    history_.Renumber(newIndexOf);
    currentPartition_ = newIndexOf(currentPartition_);
    // A folder whose partition is gone cannot stay on show. The other views stay, with no current
    // partition.
    if (currentPartition_ == NoPartition && view_ == View::Folder)
        ShowDriveView();
}

} // namespace partiscope
