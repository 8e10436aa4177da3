/*
 * Builds the main window and ties its panes, menus and controllers together with callbacks. Most
 * user actions arrive as a Command, which is tested against the present state and then passed to
 * the controller that carries it out. After a move, Moved switches the right pane and brings the
 * address bar, tree, search panel and details in line. A job handles events while it runs, so
 * commands and even a close can arrive in the middle of one. Work that needs the window on screen
 * waits for its first show event.
 */
#include "ui/window/MainWindow.h"

#include "ui/common/Artwork.h"
#include "ui/common/Messages.h"
#include "ui/common/Program.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/LogDialog.h"
#include "ui/dialogs/PreferencesDialog.h"
#include "ui/dialogs/PropertyDialogs.h"
#include "ui/files/FileSummary.h"
#include "ui/window/WindowLayout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>

namespace partiscope {
namespace {

using Mode = LeftPane::Mode;

// Gives the member initializer a timer that is already running, as a new QElapsedTimer is not. The
// constructor logs the time counted from there.
QElapsedTimer StartedTimer() {
    QElapsedTimer timer;
    timer.start();
    return timer;
}

/// Empty for a drag of anything but files.
QString DroppedFile(const QDropEvent& event) {
    // Of several files only the first is taken, and value(0) answers an empty URL instead of
    // failing when there is none.
    return event.mimeData()->urls().value(0).toLocalFile();
}

} // namespace

// The controllers get references to the window, the panes and one another, and their callbacks are
// connected in the body. That must happen before the first view is shown, so that whatever it
// reports is already handled.
TfmMain::TfmMain(const host::Host& host, Drives& drives, std::string argument)
    : host_(host), argument_(std::move(argument)), sinceCreation_(StartedTimer()), settings_(LoadSettings()),
      status_(new StatusDisplay(settings_, host.desktop)), sink_(*status_, host),
      volumeManager_(drives, host.files, settings_.FloppySupport), sideBar_(new TaskPane),
      tree_(new FolderTree(volumeManager_, settings_)), drivePage_(new TListViewPart),
      files_(new FilePane(settings_, types_)), pnlRight_(new QStackedWidget),
      left_(new LeftPane(sideBar_, tree_, pnlRight_)), addressBar_(new AddressBar), jobs_(*this),
      navigator_(host, volumeManager_, settings_, *status_, *files_),
      driveCommands_(
          {*this, drives, host, volumeManager_, settings_, *drivePage_, *tree_, *status_, jobs_, navigator_}),
      saver_({*this, host, volumeManager_, *files_, *status_, jobs_, navigator_}),
      searcher_(volumeManager_, settings_, *files_, *status_, jobs_, navigator_),
      commandBars_(
          *this, [this](Command command) { ExecuteCommand(command); }, [this] { return State(); }) {
    setObjectName("fmMain");
    setWindowTitle(GetProgramTitle());
    setWindowIcon(Artwork("partiscope"));
    // QMainWindow would otherwise offer a popup of its own for hiding tool bars, which bypasses
    // the toggle commands.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);
    pnlRight_->addWidget(drivePage_);
    pnlRight_->addWidget(files_);
    setCentralWidget(left_);
    setStatusBar(status_);
    // Starts a new row, so that the address bar does not share one with the tool bars added before
    // it.
    addToolBarBreak();
    addToolBar(addressBar_);
    // Reaches only bars that are children of the window by now; one added after this loop would
    // stay movable.
    for (QToolBar* bar : findChildren<QToolBar*>())
        bar->setMovable(false);

    // Every run starts with the existing files, whatever the last one ended with.
    settings_.ShowExisting = true;
    settings_.ShowDeleted = false;
    settings_.ShowColumn[fcPrognosis] = false;

    ConnectPanes();
    ConnectTree();
    ConnectControllers();
    RestoreLayout();
    driveCommands_.FillDriveList();
    navigator_.ShowDriveView();
    LogNumber(sinceCreation_.elapsed(), "Init Done");
}

/// The panes refer to members, which would otherwise go first.
TfmMain::~TfmMain() {
    // As their parent it takes the side bar, the tree, both pages and an open search panel along.
    // It also leaves the window's list of children, so the base class does not delete it again.
    delete left_;
}

void TfmMain::ConnectPanes() {
    const auto execute = [this](Command command) { ExecuteCommand(command); };
    // Works whichever part of the window has the focus. RequestAbort ignores it when no job runs.
    new QShortcut(Qt::Key_Escape, this, [=] { execute(Command::Stop); });
    sideBar_->OnMenuItemClick = execute;
    status_->OnOpenLog = [=] { execute(Command::Log); };
    left_->OnCloseTree = [=] { execute(Command::ToggleFolderTree); };
    addressBar_->OnGo = [this](const std::string& address) { GoToAddress(address); };

    drivePage_->OnCommand = execute;
    drivePage_->OnContextMenu = [this](QPoint position) { commandBars_.ShowDrivePopup(position); };
    drivePage_->OnSelectItem = [this] {
        // The page's selection also changes while files are shown, for example through the tree's
        // context menu. The details belong to the files then.
        if (navigator_.CurrentView() == View::Drives)
            UpdateDetails();
    };

    files_->OnCommand = execute;
    files_->OnContextMenu = [this](QPoint position) { commandBars_.ShowFilePopup(position); };
    files_->OnSelectionChanged = [this] { UpdateDetails(); };
    files_->OnOpen = [this](const TFsFindData& entry) { OpenEntry(entry); };
    files_->OnDragStart = [this](const QMouseEvent& start) { saver_.DragOut(start); };
}

void TfmMain::ConnectTree() {
    tree_->OnScan = [this](int partition) { return navigator_.DoScan(partition, false); };
    tree_->OnFilled = [this] { status_->ShowFilterNote(); };
    tree_->OnOpenRoot = [this] { ExecuteCommand(Command::ShowDrives); };
    tree_->OnOpenFolder = [this](const FolderTree::Location& at) {
        // The partition to read is the index that DoScan answers, not the one that the node holds.
        navigator_.ReadDir(navigator_.DoScan(at.PartIndex, false), at.Path);
    };
    tree_->OnContextMenu = [this](DriveRef drive, QPoint position) {
        // The drive commands act on the page's selected row, so the node's drive must be selected
        // there before the popup appears. While files are shown, that selection is cleared again
        // afterwards.
        drivePage_->SelectDrive(drive);
        commandBars_.ShowDrivePopup(position);
        if (navigator_.CurrentView() != View::Drives)
            drivePage_->SelectItem({});
    };
}

void TfmMain::ConnectControllers() {
    navigator_.OnMoved = [this] { Moved(); };
    navigator_.OnCommand = [this](Command command) { ExecuteCommand(command); };
    jobs_.OnChange = [this] { JobChanged(); };
    volumeManager_.OnRenumber = [this](const Renumbering& newIndexOf) { Renumber(newIndexOf); };
    // A running job may still use the partition numbers it was started with, as imaging does with
    // the index in its request.
    volumeManager_.IndexesPinned = [this] { return !jobs_.Idle(); };
    // Both history menus are filled each time they are about to open. The sign gives the
    // direction, as in GoHistory: -1 for Back and 1 for Forward.
    connect(&commandBars_.BackMenu(), &QMenu::aboutToShow, this,
            [this] { navigator_.FillHistoryMenu(commandBars_.BackMenu(), -1); });
    connect(&commandBars_.ForwardMenu(), &QMenu::aboutToShow, this,
            [this] { navigator_.FillHistoryMenu(commandBars_.ForwardMenu(), 1); });
}

void TfmMain::RestoreLayout() {
    const WindowLayout layout = LoadLayout();
    const QRect workArea = screen()->availableGeometry();
    // Without a stored geometry the window takes the whole work area of its screen.
    const QRect place = layout.Geometry.value_or(workArea);
    resize(place.size());
    // The screen that it was on may be gone.
    move(screen()->virtualGeometry().intersects(place) ? place.topLeft() : workArea.topLeft());
    setWindowState(layout.WindowState == WindowLayout::Normal ? Qt::WindowNoState : Qt::WindowMaximized);

    drivePage_->SetViewStyle(layout.DriveStyle);
    files_->SetViewStyle(layout.FileStyle);
    addressBar_->setVisible(layout.AddressBar);
    // Must come before SetMode, which hands this width to the splitter.
    left_->SetPaneWidth(layout.LeftWidth);
    // The tree wins over the side bar. If the last run ended with the search panel open,
    // StoreSettings wrote LeftVisible as true and FolderTree as false, so this run starts with the
    // side bar.
    const Mode withoutTree = layout.LeftVisible ? Mode::SideBar : Mode::Hidden;
    left_->SetMode(layout.FolderTree ? Mode::FolderTree : withoutTree);
}

void TfmMain::StoreSettings() const {
    const auto restored = isMaximized() ? WindowLayout::Maximized : WindowLayout::Normal;
    SaveSettings(settings_);
    // The address bar is asked for isHidden, because isVisible would also be false whenever the
    // window itself is not shown.
    SaveLayout({.LeftVisible = left_->CurrentMode() != Mode::Hidden,
                .LeftWidth = left_->PaneWidth(),
                .FolderTree = left_->CurrentMode() == Mode::FolderTree,
                .AddressBar = !addressBar_->isHidden(),
                .DriveStyle = drivePage_->ViewStyle(),
                .FileStyle = files_->ViewStyle(),
                .Geometry = QRect(pos(), size()),
                .WindowState = isMinimized() ? WindowLayout::Minimized : restored});
}

bool TfmMain::event(QEvent* event) {
    // The exchange lets only the first show event through. The call is queued, so that a warning
    // box or the work for the command line does not start inside the handling of that event.
    if (event->type() == QEvent::Show && !std::exchange(activated_, true))
        QMetaObject::invokeMethod(this, &TfmMain::FirstActivate, Qt::QueuedConnection);
    // Every dialog passes through here on its way to the screen.
    if (event->type() == QEvent::ChildPolished) {
        // Children other than dialogs give null here. The unique connection keeps a dialog that is
        // polished twice from calling FormActivate twice.
        if (auto* dialog = qobject_cast<QDialog*>(dynamic_cast<QChildEvent&>(*event).child()))
            connect(dialog, &QDialog::finished, this, &TfmMain::FormActivate, Qt::UniqueConnection);
    }
    return QMainWindow::event(event);
}

// The command line comes last, because it may leave the drive page, on which FormActivate has just
// selected the first drive.
void TfmMain::FirstActivate() {
    driveCommands_.WarnIfNoNtfs();
    FormActivate();
    ProcessCommandLine();
}

// Runs at the start and again after each of the window's dialogs has finished, so it must bear
// repetition. It puts the selection or the focus back where the user goes on working.
void TfmMain::FormActivate() {
    // A failure here is reported at debug level and holds nothing up.
    if (const auto error =
            host_.system.WriteRegistryValue(R"(SOFTWARE\Velmaris\Nerovia\)", "run", host_.system.ProgramPath()))
        ReportError(rmNone, ErrorCode::None, error, rlDebug, "Can't write registry value");
    if (navigator_.CurrentView() == View::Drives)
        drivePage_->SelectFirstDrive();
    else
        files_->setFocus();
}

// Tells three kinds of argument apart: an AutoPlay address behind a mark, a folder to show, and
// anything else, which is mounted as an image. The mark is tested before the file system is asked
// about the path.
void TfmMain::ProcessCommandLine() {
    if (argument_.empty())
        return;
    const std::string path = host_.system.FullPath(argument_);
    if (IsAutoPlayArgument(argument_)) {
        const std::string address = argument_.substr(AutoPlayMark.size());
        LogDebug("AutoPlay for: " + address);
        GoToAddress(address);
    } else if (host_.files.KindOf(path) == host::PathKind::Folder) {
        LogDebug("AutoScan: " + path);
        // One path goes in, so the first address is the one wanted. The answer must not be empty.
        GoToAddress(host_.disks.AddressesOf({path}).front());
    } else {
        driveCommands_.MountFile(path);
        drivePage_->SelectFirstDrive();
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Saved at each attempt to close, including one that is refused below.
    StoreSettings();
    // A running job is still on the call stack, inside the processEvents of GoOn, so the window
    // cannot go yet. If the user agrees to stop, `closing_` has JobChanged close the window once
    // the job has ended; if not, it stays false and the window stays open.
    closing_ = !jobs_.Idle() && jobs_.StopBeforeExit();
    event->setAccepted(jobs_.Idle());
    if (!jobs_.Idle())
        return;
    // Input that piled up while the program was busy must not open a dialog for a window that is gone.
    setEnabled(false);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // findChildren does not include the window itself, which is why its own queue is emptied
    // separately.
    for (QObject* part : findChildren<QObject*>())
        QCoreApplication::removePostedEvents(part, QEvent::MetaCall);
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(!DroppedFile(*event).isEmpty());
}

void TfmMain::dropEvent(QDropEvent* event) {
    const std::string file = DroppedFile(*event).toStdString();
    // Anything but a copy would have the sender delete its file.
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(!file.empty());
    // Later, so that the sender does not wait for a message box.
    if (!file.empty())
        QMetaObject::invokeMethod(
            this, [this, file] { driveCommands_.MountFile(file); }, Qt::QueuedConnection);
}

// Collected anew on each call, so no pane has to report its changes here. The result refers to
// `settings_` itself and must not outlive the window.
CommandState TfmMain::State() const {
    // Folders and search results both count as browsing.
    const bool browsing = navigator_.CurrentView() != View::Drives;
    const DriveRef drive = driveCommands_.SelectedDrive();
    return {.Settings = settings_,
            .Running = jobs_.Running(),
            .Left = left_->CurrentMode(),
            .Style = browsing ? files_->ViewStyle() : drivePage_->ViewStyle(),
            .Browsing = browsing,
            .ShowsSearchResults = navigator_.CurrentView() == View::SearchResults,
            .DriveSelected = static_cast<bool>(drive),
            .ImageSelected = IsMountedImage(volumeManager_.Table(), drive),
            .FilesSelected = files_->HasSelection(),
            .EntriesSelected = SelectsEntries(files_->FileList(), files_->SelectedRows()),
            .CanGoBack = navigator_.CanGo(-1),
            .CanGoForward = navigator_.CanGo(1),
            .StatusBarShown = !status_->isHidden(),
            .AddressBarShown = !addressBar_->isHidden()};
}

void TfmMain::ExecuteCommand(Command command) {
    // Tested here as well as in the look of the menus, since Escape, the side bar and the panes
    // call this directly. Guarded takes care of an exception from the command.
    if (State().Allows(command))
        Guarded("", [&] { Dispatch(command); });
    // Runs after a refused command too, so the menus and buttons show the true state either way.
    commandBars_.Update();
}

// Each case returns and there is no default, so a compiler that checks switches over enums can
// point out a Command that has no case.
void TfmMain::Dispatch(Command command) {
    const auto toggle = [](QWidget& bar) { bar.setVisible(bar.isHidden()); };
    // Takes the setting by reference and refreshes the list right away, so that the changed filter
    // takes effect.
    const auto toggleListing = [this](bool& setting) {
        setting = !setting;
        navigator_.RefreshFileList();
    };
    switch (command) {
    case Command::MountImage: return driveCommands_.MountImage();
    case Command::UnmountImage: return driveCommands_.UnmountImage();
    case Command::OpenDrive: return driveCommands_.OpenSelectedDrive(false);
    case Command::ReopenDrive: return driveCommands_.OpenSelectedDrive(true);
    case Command::CreateImage: return driveCommands_.CreateImage();
    case Command::RescanDrives: return driveCommands_.RefreshDriveList(true);
    case Command::DriveProperties: return driveCommands_.ShowDriveProperties();
    case Command::ShowDrives: return driveCommands_.RefreshDriveList(false);
    case Command::SaveSelected: return saver_.SaveSelected();
    case Command::FileProperties: return ShowFileProperties();
    case Command::RefreshFiles: return navigator_.RefreshFileList();
    case Command::Back: return navigator_.GoHistory(-1);
    case Command::Forward: return navigator_.GoHistory(1);
    case Command::LevelUp: return LevelUp(true);
    case Command::ShowSearchPanel: return SetLeftMode(Mode::Search);
    case Command::ShowLostFiles: return void(navigator_.ReadDirNamed(navigator_.CurrentPartition(), "\\Lost files"));
    case Command::ShowSearchResults: return searcher_.ShowSearchResults();
    // The answer of close can be dropped: when a job delays the closing, JobChanged takes care of
    // it later.
    case Command::Exit: return void(close());
    case Command::Stop: return jobs_.RequestAbort();
    case Command::SelectAll: return files_->SelectAll();
    case Command::ToggleToolbar: return toggle(commandBars_.Toolbar());
    case Command::ToggleStatusBar: return toggle(*status_);
    case Command::ToggleAddressBar: return toggle(*addressBar_);
    case Command::ToggleSideBar:
        // Hides whatever is on the left, be it the tree or the search panel, but the next toggle
        // brings back the side bar and not what was hidden.
        return SetLeftMode(left_->CurrentMode() == Mode::Hidden ? Mode::SideBar : Mode::Hidden);
    case Command::ToggleFolderTree: return ToggleLeftMode(Mode::FolderTree);
    case Command::ToggleSearchPanel: return ToggleLeftMode(Mode::Search);
    case Command::ToggleDeleted: return toggleListing(settings_.ShowDeleted);
    case Command::ToggleExisting: return toggleListing(settings_.ShowExisting);
    case Command::LargeIcons: return SetViewStyle(vsIcon);
    case Command::SmallIcons: return SetViewStyle(vsSmallIcon);
    case Command::List: return SetViewStyle(vsList);
    case Command::Details: return SetViewStyle(vsReport);
    case Command::Preferences: return ShowPreferences();
    case Command::Log: return ShowLog();
    case Command::Help: return OpenHelpPage(this);
    case Command::About: return void(TfmAbout(this).ShowModal());
    case Command::None: return;
    }
}

// The focus is looked up before the pages are switched, because a QStackedWidget can move it. The
// details come last, when the view and the panes around it are settled.
void TfmMain::Moved() {
    const View view = navigator_.CurrentView();
    // The tree and the search panel keep the focus while they are being used.
    const bool focusOnLeft =
        tree_->hasFocus() || (left_->SearchPanel() != nullptr && left_->SearchPanel()->isAncestorOf(focusWidget()));
    pnlRight_->setCurrentWidget(view == View::Drives ? static_cast<QWidget*>(drivePage_) : files_);
    addressBar_->SetAddress(navigator_.AddressText());
    if (view != View::Drives && !focusOnLeft)
        files_->setFocus();
    SyncTree();
    // Search results are no place to search in, so the panel keeps its last location then. On the
    // drive page it is given NoPartition.
    if (view != View::SearchResults && left_->SearchPanel() != nullptr)
        left_->SearchPanel()->SetSearchLocation(view == View::Folder ? navigator_.CurrentPartition() : NoPartition,
                                                navigator_.CurrentPath(), navigator_.AddressText());
    UpdateDetails();
}

/// A click on the marked node does nothing, so no folder but the listed one may be marked.
void TfmMain::SyncTree() {
    // A hidden tree is not kept in step; SetLeftMode calls this again when the tree is shown.
    if (left_->CurrentMode() != Mode::FolderTree)
        return;
    switch (navigator_.CurrentView()) {
    case View::Folder: return tree_->SyncTreeToPath(navigator_.CurrentPartition(), navigator_.CurrentPath());
    case View::Drives: return tree_->SelectFirstNode();
    case View::SearchResults: return tree_->SelectNothing();
    }
}

// The side bar and the status text come from one summary, so they agree. The command bars follow,
// as what they allow depends on the same selection.
void TfmMain::UpdateDetails() {
    const TPartitionTable& table = volumeManager_.Table();
    const int partition = navigator_.CurrentPartition();
    const SelectionSummary summary =
        navigator_.CurrentView() == View::Drives
            ? SummarizeDrive(table, drivePage_->SelectedRow(), searcher_.HasResults())
            : SummarizeFiles(files_->FileList(), files_->SelectedRows(),
                             {partition, volumeManager_.GetVolumeKind(partition)}, table, settings_, types_);
    sideBar_->Show(summary);
    status_->SetStatusText(summary.Status);
    commandBars_.Update();
}

// Called twice for each job, first with the job running and then with none.
void TfmMain::JobChanged() {
    commandBars_.Update();
    if (TfmSearch* panel = left_->SearchPanel())
        panel->EnableSearch(jobs_.Idle());
    if (closing_ && jobs_.Idle())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// The navigator, the searcher and an open search panel translate the partition numbers they hold
// at once. The drive page and the tree are refilled after the present event instead.
void TfmMain::Renumber(const Renumbering& newIndexOf) {
    navigator_.Renumber(newIndexOf);
    searcher_.Renumber(newIndexOf);
    if (TfmSearch* panel = left_->SearchPanel())
        panel->Renumber(newIndexOf);
    driveCommands_.RefillSoon();
}

bool TfmMain::GoToAddress(const std::string& address) {
    // The drive page has a name in place of a path, so this text becomes the command that shows
    // it. The row selected last is then chosen again.
    if (address != LngText(Msg::MyComputer)) {
        const bool found = navigator_.GoToAddress(address);
        // Asks for the view and not for `found`, so that an address that fails while files are
        // shown also returns the focus to them.
        if (navigator_.CurrentView() != View::Drives)
            files_->setFocus();
        return found;
    }
    ExecuteCommand(Command::ShowDrives);
    drivePage_->ReselectLast();
    return true;
}

// Opening a file saves the whole selection, not just this entry. That goes through ExecuteCommand,
// so it is subject to the same test as the menu item.
void TfmMain::OpenEntry(const TFsFindData& entry) {
    if (entry.IsLevelUp())
        LevelUp(false);
    else if (entry.IsFolder())
        navigator_.OpenFolder(entry);
    else
        ExecuteCommand(Command::SaveSelected);
}

void TfmMain::LevelUp(bool withSound) {
    // The drive page follows only when the navigator has no level left to go up to. If a search is
    // running, the user is asked to stop it first, and the view stays if it goes on.
    if (navigator_.LevelUp() || (jobs_.Running() == JobControl::Job::Searching && !jobs_.StopBeforeExit()))
        return;
    navigator_.ShowDriveView();
    drivePage_->ReselectLast();
    if (withSound)
        navigator_.PlayClickSound();
}

void TfmMain::ToggleLeftMode(Mode mode) {
    // Leads back to the side bar, not to an empty left side. From the search panel, toggling the
    // tree shows the tree, and toggling it again shows the side bar.
    SetLeftMode(left_->CurrentMode() == mode ? Mode::SideBar : mode);
}

void TfmMain::SetLeftMode(Mode mode) {
    // Search needs a panel to be created first, because the other modes destroy it.
    if (mode == Mode::Search)
        ShowSearchPanel();
    else
        left_->SetMode(mode);
    SyncTree();
}

void TfmMain::ShowSearchPanel() {
    // An open panel is kept, along with whatever has been entered in it.
    if (left_->SearchPanel() != nullptr)
        return;
    // Created without a parent. `left_` takes it over by adding it to a layout, and deletes it
    // when the mode changes.
    auto* panel = new TfmSearch(settings_.EnableSimpleMode);
    panel->OnSearch = [this](int partition, const FolderPath& path, const TSearchCriteria& criteria) {
        searcher_.Search(partition, path, criteria);
    };
    panel->OnCancel = [this] {
        // During a search the first click only asks to stop, and the panel stays. Once no search
        // is running, a click closes it.
        ExecuteCommand(jobs_.Running() == JobControl::Job::Searching ? Command::Stop : Command::ToggleSearchPanel);
    };
    // A job may be running already, and JobChanged reaches only a panel that exists when a job
    // starts or ends.
    panel->EnableSearch(jobs_.Idle());
    const int partition = navigator_.CurrentPartition();
    panel->SetSearchLocation(partition, navigator_.CurrentPath(),
                             volumeManager_.Table().GetPartitionName(partition, true) + ' ' +
                                 navigator_.CurrentPath().Text());
    left_->ShowSearchPanel(panel);
    panel->setFocus();
}

void TfmMain::SetViewStyle(TViewStyle style) {
    // The drive page is given only large icons and details. Small icons and the list are ignored
    // there.
    if (navigator_.CurrentView() != View::Drives)
        files_->SetViewStyle(style);
    else if (style == vsIcon || style == vsReport)
        drivePage_->SetViewStyle(style);
}

void TfmMain::ShowFileProperties() {
    const int row = files_->ItemIndex();
    // The row must be tested first, as Items needs a valid one. The row that stands for a search
    // without hits has no properties to show.
    if (row < 0 || IsNoHitsRow(files_->FileList().Items(row)))
        return;
    const TFsFindData& entry = files_->FileList().Items(row);
    // A search hit carries its own partition number, while an entry of a folder lies in the
    // current partition.
    TfmProperties(this, volumeManager_, entry.IsSearchHit() ? entry.PartIndex : navigator_.CurrentPartition(), entry,
                  types_.IconOf(entry))
        .ShowModal();
}

void TfmMain::ShowPreferences() {
    if (!TfmNTFSPreference(this, settings_).ShowModal())
        return;
    // The dialog may have changed the settings that the columns depend on, so they are made anew
    // before the list is refreshed.
    files_->CreateFileColumns();
    navigator_.RefreshFileList();
    status_->ClearFilterNote();
}

void TfmMain::ShowLog() {
    // A file that the partition table uses as a source is refused, so that saving the log cannot
    // overwrite an image that is being read.
    const auto save = [this](const std::filesystem::path& file) {
        return volumeManager_.Table().IsSource(file) ? std::make_error_code(std::errc::operation_not_permitted)
                                                     : SaveLog(status_->Log(), host_.files, file);
    };
    TfmLog(this, status_->Log(), settings_.ShowDebugMsg, save).exec();
}

} // namespace partiscope
