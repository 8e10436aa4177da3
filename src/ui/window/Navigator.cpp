#include "ui/window/Navigator.h"

#include "foundation/Unicode.h"
#include "ui/common/Artwork.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"
#include "ui/jobs/VolumePath.h"

namespace partiscope {

Navigator::Navigator(const host::Host& host, TNerovate& volumes, const ViewSettings& settings, StatusDisplay& status,
                     FilePane& files)
    : host_(host), volumes_(volumes), settings_(settings), status_(status), files_(files), currentPath_(RootPath) {}

std::string Navigator::AddressText() const {
    if (view_ != View::Folder)
        return LngText(view_ == View::Drives ? Msg::MyComputer : Msg::SearchResults);
    const std::string text = volumes_.Table().GetPartitionName(currentPartition_, true) + currentPath_;
    return currentPath_ == RootPath ? text : text.substr(0, text.size() - 1);
}

void Navigator::ShowCurrentPath() {
    status_.SetStatusText(AddressText());
}

void Navigator::SetCurrentPath(View view) {
    view_ = view;
    files_.ShowEmptyNotice(view == View::Folder && files_.FileList().Count() == 0,
                           IsNTFSType(volumes_.Table().GetPartitionType(currentPartition_)));
    history_.AddHistory(view == View::Folder ? Address{view, currentPartition_, currentPath_} : Address{view});
    ShowCurrentPath();
    OnMoved();
}

int Navigator::DoScan(int index, bool reopen) {
    const BusyCursor busy;
    status_.SetStatusText(LngText(Msg::Analyzing) + ' ' + volumes_.Table().GetPartitionName(index, true));
    status_.repaint();
    const FileSystem* volume = nullptr;
    Guarded("DoScan: ", [&] {
        recycleBin_.LoadRecycleBinList(host_.desktop);
        volume = volumes_.OpenVolume(index, reopen);
    });
    if (volume == nullptr) {
        ShowCurrentPath();
        return NoPartition;
    }
    status_.SetStatusText(LngText(Msg::AnalyzeComplete));
    return volumes_.IndexOf(*volume);
}

bool Navigator::ReadDir(int partition, const std::string& path, std::int64_t id) {
    if (!List(partition, path, id))
        return false;
    files_.FocusRow(0, settings_.ShowLevelUpDoubleDot);
    return true;
}

bool Navigator::List(int partition, const std::string& path, std::int64_t id) {
    const BusyCursor busy;
    const ErrorWatch damage;
    bool listed = false;
    Guarded("ReadDir: ", [&] {
        TFsFindData own;
        const TFsDirHandle folder =
            id == NoDirId ? volumes_.FindFirst(partition, path, own) : volumes_.FindFirstByRef(partition, own, id);
        if (!folder)
            return;
        TDirListEx list = ListFolder(*folder, ListingFilter(settings_, volumes_.GetVolumeKind(partition)),
                                     recycleBin_.ItemsIn(volumes_.Table(), partition, path));
        if (settings_.ShowLevelUpDoubleDot)
            list.Add(own);
        files_.Model().ShowSorted(std::move(list));
        listed = true;
    });
    if (!listed) {
        ShowCurrentPath();
        return false;
    }
    currentPartition_ = partition;
    currentPath_ = WithBackslash(path.starts_with('\\') ? path : '\\' + path);
    currentDirId_ = id;
    SetCurrentPath(View::Folder);
    PlayClickSound();
    if (!damage.SawError())
        status_.ShowFilterNote();
    return true;
}

void Navigator::RefreshFileList() {
    const int index = files_.ItemIndex();
    if (view_ != View::Drives && List(currentPartition_, currentPath_, currentDirId_))
        files_.FocusRow(index, true);
}

bool Navigator::GoToAddress(const std::string& address) {
    // Without the colon, "Hidden FAT 16 Volume 1" would open drive H.
    const bool lettered = address.size() == 1 || (address.size() > 1 && address[1] == ':');
    const int index = lettered ? volumes_.Table().IndexOfLetter(AsciiUpper(address[0])) : NoPartition;
    const int partition = index != NoPartition ? DoScan(index, false) : NoPartition;
    if (partition == NoPartition)
        return false;
    if (ReadDir(partition, address.size() > 2 ? address.substr(2) : RootPath))
        return true;
    ReadDir(partition, RootPath);
    return false;
}

void Navigator::OpenFolder(const TFsFindData& entry) {
    if (entry.IsSearchHit())
        ReadDir(entry.PartIndex, RootPath + entry.FileName, entry.FileId);
    else
        ReadDir(currentPartition_, currentPath_ + entry.FileName, entry.FileId);
}

bool Navigator::LevelUp() {
    const ParentAndName above = SplitFolderPath(currentPath_);
    if (above.Parent.empty())
        return false;
    if (List(currentPartition_, above.Parent, NoDirId)) {
        const TDirListEx& list = files_.FileList();
        files_.FocusRow(static_cast<int>(std::ranges::find(list, above.Name, &TFsFindData::FileName) - list.begin()),
                        true);
    }
    return true;
}

void Navigator::PlayClickSound() {
    host_.desktop.PlaySound(host_.system.ProgramFolder() / "click.wav");
}

void Navigator::ShowDriveView() {
    currentPath_ = RootPath;
    currentDirId_ = NoDirId;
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
    menu.clear();
    // Either list has its latest address on top.
    std::vector<int> deltas;
    for (int delta = direction; CanGo(delta); delta += direction)
        deltas.push_back(delta);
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
    if (address.Path == RootPath)
        return menu.addAction(Artwork("partition"),
                              PlainCaption(volumes_.Table().GetPartitionName(address.Partition, false)));
    return menu.addAction(Artwork("folder"), PlainCaption(SplitFolderPath(address.Path).Name));
}

void Navigator::Renumber(const Renumbering& newIndexOf) {
    history_.Renumber(newIndexOf);
    currentPartition_ = newIndexOf(currentPartition_);
    if (currentPartition_ == NoPartition && view_ == View::Folder)
        ShowDriveView();
}

} // namespace partiscope
