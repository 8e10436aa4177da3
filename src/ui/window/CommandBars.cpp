/*
 * Builds the window's menus, toolbar, banner and popups from tables and keeps them in step with
 * the program's state. Fill turns each row into an action, registers it by name in actions_,
 * stores its command in the action's data and passes its trigger to execute_. Update asks state_
 * for one snapshot and derives from it what is enabled, checked and visible. It looks up names
 * from the main menu, the toolbar and the popups alike, so all of them must be built before it
 * first runs.
 */
#include "ui/window/CommandBars.h"

#include "ui/common/Artwork.h"
#include "ui/common/Captions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>
#include <QToolButton>

namespace partiscope {
namespace {

/// The menu bar's keyboard walk, over whatever style the desktop gives. The toolkit has the walk, but not every style
/// turns it on, and some draw a menu as highlighted only while it is open.
class MenuBarStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        return hint == SH_MenuBar_AltKeyNavigation ? 1 : QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    /// The bar has the focus only while it is reached from the keyboard.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // The cast gives null for an option of another type, and such an option goes to the base
        // style unchanged.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuBarItem || item == nullptr || !(item->state & State_Selected) || widget == nullptr ||
            !widget->hasFocus())
            return QProxyStyle::drawControl(element, option, painter, widget);
        // The option is const, so the sunken state, which styles draw as an open menu, is set on a
        // copy.
        QStyleOptionMenuItem highlighted = *item;
        highlighted.state |= State_Sunken;
        QProxyStyle::drawControl(element, &highlighted, painter, widget);
    }
};

/// What the menu bar leaves to the toolkit's walk: F10 does what a tap of Alt does, also in an open menu, and while the
/// bar is reached from the keyboard, a click elsewhere leaves it as Esc does, also on a control that takes no focus.
/// The bar holds the focus only to be walked: when the window is active again, the keys go where they went before.
class MenuBarKeys final : public QObject {
public:
    // The bar is the parent and deletes this object with itself. focusChanged reports every focus
    // move in the application, so FocusChanged has to pick out those that concern the bar.
    explicit MenuBarKeys(QMenuBar& bar) : QObject(&bar), bar_(bar) {
        connect(qApp, &QApplication::focusChanged, this, &MenuBarKeys::FocusChanged);
    }

    /// The bar hears of a tap through its window.
    void TapAlt() const {
        // As the keyboard reports them: each with the modifiers that were down before.
        QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        // The press has to arrive first, since the bar acts on the release of an Alt key that it
        // has seen go down.
        QCoreApplication::sendEvent(bar_.window(), &press);
        QCoreApplication::sendEvent(bar_.window(), &release);
    }

    // A menu is watched all the time for F10, whereas the application is watched only while the
    // bar has the focus.
    void Watch(QMenu& menu) { menu.installEventFilter(this); }

    // Serves both filters: mouse presses arrive through the application, F10 through the watched
    // menus. A press is never consumed, so the click that ends the walk still reaches its control.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            // The application's filter also sees objects that are not widgets, such as native
            // windows, and the cast drops them. Clicks on the bar or its children, or while a
            // popup is open, are left to the toolkit.
            if (auto* control = qobject_cast<QWidget*>(watched);
                control != nullptr && control != &bar_ && !bar_.isAncestorOf(control) &&
                QApplication::activePopupWidget() == nullptr && bar_.hasFocus()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&bar_, &escape);
            }
        } else if (event->type() == QEvent::KeyPress && qobject_cast<QMenu*>(watched) != nullptr &&
                   dynamic_cast<QKeyEvent&>(*event).key() == Qt::Key_F10) {
            // The menu gets an Alt press in place of F10. That event passes through this filter
            // too, but its key is not F10, so it goes on to the menu and does not loop.
            QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
            QCoreApplication::sendEvent(watched, &alt);
            return true;
        }
        return false;
    }

private:
    // Installs the application's filter when the bar gains the focus and removes it when the bar
    // loses it, so other clicks do not pass through here.
    void FocusChanged(QWidget* old, QWidget* now) {
        if (old == &bar_)
            qApp->removeEventFilter(this);
        if (now != &bar_)
            return;
        // Clicks go to whatever is under the pointer, not to the focus.
        qApp->installEventFilter(this);
        // No old widget means that the focus came with the window's activation. Say Alt moved it
        // from the file list to the bar, and the user then switched to another program: on return
        // old is null, no menu is active, and the list gets the focus back. That setFocus calls
        // this method again with the bar as old, which removes the filter just installed.
        if (old != nullptr)
            returnTo_ = old;
        else if (bar_.activeAction() == nullptr && returnTo_ != nullptr)
            returnTo_->setFocus(Qt::ActiveWindowFocusReason);
    }

    QMenuBar& bar_;
    // Becomes null if the widget is destroyed in the meantime, hence the test before setFocus.
    QPointer<QWidget> returnTo_;
};

} // namespace

/// An item without a caption or an image is a separator; one without a command opens the layout submenu.
struct CommandBars::Item {
    const char* Name = "";
    const char* Caption = "";
    Command Id = Command::None;
    const char* Shortcut = "";
    const char* Image = nullptr;
};

// Decides enabling only; whether a command is shown is up to UpdateVisibility. With a job running
// that is not a search, CreateImage is refused but ToggleSideBar is allowed; during a search both
// are refused.
bool CommandState::Allows(Command command) const {
    const bool searching = Running == JobControl::Job::Searching;
    switch (command) {
    case Command::UnmountImage:
    case Command::ReopenDrive:
    case Command::CreateImage:
    case Command::RescanDrives: return Running == JobControl::Job::None;
    case Command::SaveSelected: return Running == JobControl::Job::None && Browsing && EntriesSelected;
    case Command::ToggleSideBar:
    case Command::ToggleFolderTree:
    case Command::ToggleSearchPanel: return !searching;
    case Command::ToggleDeleted:
    case Command::ToggleExisting: return !searching && !ShowsSearchResults;
    case Command::Back: return CanGoBack;
    case Command::Forward: return CanGoForward;
    // Also covers Command::None, so separators and submenu entries stay enabled.
    default: return true;
    }
}

CommandBars::CommandBars(QMainWindow& window, std::function<void(Command)> execute, std::function<CommandState()> state)
    : window_(window), execute_(std::move(execute)), state_(std::move(state)), toolbar_(Make<QToolBar>("Toolbar")),
      backMenu_(Make<QMenu>("BackMenu", &window)), forwardMenu_(Make<QMenu>("ForwardMenu", &window)) {
    // The toolbar and the two history menus already exist here, because BuildToolbar fills the one
    // and attaches the others.
    BuildMainMenu();
    BuildToolbar();
    BuildBanner();
    BuildPopups();

    // Has to come after the building, which creates the actions, and before the fixed captions
    // below, which it could otherwise replace.
    ApplyMenuTexts("ppMenuPart", *ppMenuPart_);
    ApplyMenuTexts("ppMenuFile", *ppMenuFiles_);
    ApplyMenuTexts("toolbar", *toolbar_);
    // This command has the same name in every language.
    Action("TBSaveSelected").setText("Save");
    Action("miPPFileRecover").setText("Save");
}

// Layouts holds only rows with commands, so the call back through NewMenu goes one level deep and
// ends.
void CommandBars::Fill(QWidget& bar, std::span<const Item> items) {
    static constexpr Item Layouts[] = {{"LargeIcons", "Large Icons", Command::LargeIcons},
                                       {"SmallIcons", "Small Icons", Command::SmallIcons},
                                       {"IconsList", "List", Command::List},
                                       {"Details", "Details", Command::Details}};
    for (const Item& item : items) {
        auto* action = Make<QAction>(item.Name, item.Caption, &bar);
        actions_.emplace(item.Name, action);
        // Update reads the command back from here, which lets it treat actions from different bars
        // alike.
        action->setData(static_cast<int>(item.Id));
        action->setShortcut(QKeySequence(item.Shortcut));
        if (item.Image != nullptr)
            action->setIcon(Artwork(item.Image));

        // The command is tested before the caption: TBForward has no caption, yet its command
        // keeps it from becoming a separator. A row with a caption but no command, such as TBView,
        // gets the layout submenu.
        if (item.Id != Command::None)
            QObject::connect(action, &QAction::triggered, &window_, [this, id = item.Id] { execute_(id); });
        else if (action->text().isEmpty())
            action->setSeparator(true);
        else
            action->setMenu(NewMenu("PopupMenuLayout", "", Layouts));
        bar.addAction(action);
    }
}

// Every menu made here refreshes the actions just before it opens, so marks and enabling are
// current when it is seen. The menu is also the connection's context, which ends the connection
// with it.
QMenu* CommandBars::NewMenu(const char* name, const char* caption, std::span<const Item> items) {
    auto* menu = Make<QMenu>(name, caption, &window_);
    Fill(*menu, items);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this] { Update(); });
    return menu;
}

void CommandBars::BuildMainMenu() {
    static constexpr Item Drives[] = {{"miRescan", "Rescan drives", Command::RescanDrives, "F2"},
                                      {},
                                      {"miMountImage", "Mount Image", Command::MountImage, "Ctrl+M", "image"},
                                      {"miUmount", "Unmount Image", Command::UnmountImage, "Ctrl+U", "unmount"},
                                      {"miCreateImage", "Create Image", Command::CreateImage, "Ctrl+C"},
                                      {},
                                      {"miProperties", "Properties", Command::DriveProperties, "", "properties"},
                                      {},
                                      {"miExit", "Exit", Command::Exit, "Alt+F4"}};
    static constexpr Item Views[] = {{"miToolbar", "Toolbar", Command::ToggleToolbar},
                                     {"miStatusbar", "Status bar", Command::ToggleStatusBar},
                                     {"miSidebar", "Side bar", Command::ToggleSideBar},
                                     {"miAddressBar", "Address Bar", Command::ToggleAddressBar},
                                     {},
                                     {"miFolderTree", "Folder Tree", Command::ToggleFolderTree},
                                     {"miSearch", "Search", Command::ToggleSearchPanel},
                                     {},
                                     {"miLargeIcons", "Large Icons", Command::LargeIcons},
                                     {"miSmallIcons", "Small Icons", Command::SmallIcons},
                                     {"miList", "List", Command::List},
                                     {"miDetails", "Details", Command::Details},
                                     {},
                                     {"miDeleted", "Show deleted files", Command::ToggleDeleted},
                                     {"miExisting", "Show existing files", Command::ToggleExisting},
                                     {},
                                     {"miPreference", "Preferences ...", Command::Preferences}};
    static constexpr Item Commands[] = {{"miSaveSelected", "Save Selected", Command::SaveSelected, "Ctrl+S", "save"},
                                        {"miRefresh", "Refresh", Command::RefreshFiles, "F5"},
                                        {"miSelAll", "Select All", Command::SelectAll, "Ctrl+A"},
                                        {},
                                        {"miSearchCmd", "Search", Command::ToggleSearchPanel, "Ctrl+F", "search"},
                                        {"miLog", "Show log", Command::Log}};
    static constexpr Item Help[] = {{"miHelp", "Help Topics", Command::Help, "F1", "help"},
                                    {"miAbout", "About ...", Command::About}};

    QMenu* drives = NewMenu("mDrive", "Drives", Drives);
    // Greyed only while the menu is open, so that a shortcut still gets its "Select drive first".
    QObject::connect(drives, &QMenu::aboutToShow, drives, [this] {
        // Slots run in the order in which they were connected, so this comes after the Update that
        // NewMenu connected, and its greying is not overwritten.
        const CommandState state = state_();
        Action("miProperties").setEnabled(state.DriveSelected);
        Action("miCreateImage").setEnabled(state.DriveSelected && state.Allows(Command::CreateImage));
        Action("miUmount").setEnabled(state.ImageSelected && state.Allows(Command::UnmountImage));
    });
    // Puts the enabling back to what Allows says. With no drive selected, miProperties is grey
    // while the menu is open and enabled again once it has closed.
    QObject::connect(drives, &QMenu::aboutToHide, drives, [this] { Update(); });
    QMenuBar& bar = *window_.menuBar();
    // The window's, since it outlasts the menus.
    auto* style = new MenuBarStyle;
    style->setParent(&window_);
    bar.setStyle(style);
    // Owned by the bar through its constructor, so the shortcut below can hold a plain pointer to
    // it.
    auto* keys = new MenuBarKeys(bar);
    for (QMenu* menu : {drives, NewMenu("mView", "View", Views), NewMenu("mCommands", "Commands", Commands),
                        NewMenu("mHelp", "Help", Help)}) {
        menu->setStyle(style);
        keys->Watch(*menu);
        bar.addMenu(menu);
    }
    // Not while a dialog is up, which takes the keys as a window of its own.
    new QShortcut(Qt::Key_F10, &window_, [keys] { keys->TapAlt(); });
}

void CommandBars::BuildToolbar() {
    // TBViewSeparator is a separator with a name, because UpdateVisibility has to find it in order
    // to hide it.
    static constexpr Item Buttons[] = {{"TBback", "Back", Command::Back, "", "back"},
                                       {"TBForward", "", Command::Forward, "", "forward"},
                                       {"TBLevelUp", "", Command::LevelUp, "", "level-up"},
                                       {"TBSearch", "Search", Command::ToggleSearchPanel, "", "search"},
                                       {"TBFolders", "Folders", Command::ToggleFolderTree, "", "folders"},
                                       {"TBViewSeparator"},
                                       {"TBView", "Change View", Command::None, "", "views"},
                                       {"TBSaveSelected", "Save", Command::SaveSelected, "", "save"},
                                       {"TBhelp", "Help", Command::Help, "", "help"},
                                       {"TBStop", "Stop", Command::Stop, "", "stop"}};
    toolbar_->setIconSize({24, 24});
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window_.addToolBar(toolbar_);
    Fill(*toolbar_, Buttons);

    // widgetForAction finds a button only once the action is on the toolbar, so this has to follow
    // Fill.
    const auto dropDown = [this](const char* name, QMenu* menu, QToolButton::ToolButtonPopupMode mode) {
        Action(name).setMenu(menu);
        qobject_cast<QToolButton*>(toolbar_->widgetForAction(&Action(name)))->setPopupMode(mode);
    };
    // With MenuButtonPopup the button runs its command and a separate arrow opens the history.
    // TBView has no command, so InstantPopup opens its menu, already made by Fill, on any click.
    dropDown("TBback", backMenu_, QToolButton::MenuButtonPopup);
    dropDown("TBForward", forwardMenu_, QToolButton::MenuButtonPopup);
    dropDown("TBView", Action("TBView").menu(), QToolButton::InstantPopup);
    // These two buttons have no caption from which a tooltip could be taken.
    Action("TBForward").setToolTip("Forward");
    Action("TBLevelUp").setToolTip("Up one level");
}

void CommandBars::BuildBanner() {
    static constexpr Item Banner[] = {
        {"Banner", "Velmaris Research\nAdvanced data recovery solutions", Command::Help, "", "search"}};
    auto* bar = Make<QToolBar>("BannerBar");
    bar->layout()->setContentsMargins({});
    bar->setIconSize({24, 24});
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Fill(*bar, Banner);
    // The button exists only after Fill has added the action to the bar.
    SetBold(*bar->widgetForAction(&Action("Banner")));
    // Beside the buttons there is no room for it in a window of the default width.
    window_.menuBar()->setCornerWidget(bar);
}

void CommandBars::BuildPopups() {
    // Keys after a tab are only shown, not bound. Binding Ctrl+C here as well would clash with
    // miCreateImage, and Qt triggers neither action when a shortcut is ambiguous.
    static constexpr Item Drive[] = {{"ppViewStyle", "Layout"},
                                     {"ppOpen", "Open partition", Command::OpenDrive},
                                     {"ppReopen", "Reopen partition", Command::ReopenDrive},
                                     {},
                                     {"ppCreateImage", "Create Image\tCtrl+C", Command::CreateImage},
                                     {"ppUmountImage", "Unmount Image\tCtrl+U", Command::UnmountImage},
                                     {"ppMountImage", "Mount Image\tCtrl+M", Command::MountImage},
                                     {},
                                     {"ppRescan", "Refresh drive list\tF2", Command::RescanDrives},
                                     {},
                                     {"ppProperties", "Properties", Command::DriveProperties}};
    static constexpr Item File[] = {{"miPPFileView", "View"},
                                    {"miPPFileRecover", "Save", Command::SaveSelected},
                                    {"TBItem4", "Select All", Command::SelectAll},
                                    {"TBItem3", "Refresh\tF5", Command::RefreshFiles},
                                    {"miPPFileProp", "Properties\tAlt-Enter", Command::FileProperties}};
    ppMenuPart_ = NewMenu("ppMenuPart", "", Drive);
    ppMenuPart_->setDefaultAction(&Action("ppOpen"));
    ppMenuFiles_ = NewMenu("ppMenuFiles", "", File);
}

void CommandBars::ShowDrivePopup(QPoint globalPosition) {
    Update();
    // Blocks in an event loop of its own until the menu is closed.
    ppMenuPart_->exec(globalPosition);
}

void CommandBars::ShowFilePopup(QPoint globalPosition) {
    Update();
    ppMenuFiles_->exec(globalPosition);
}

// The name must be one that Fill has registered, since the result of the lookup is used without a
// test.
QAction& CommandBars::Action(const char* name) const {
    return *actions_.find(name)->second;
}

void CommandBars::Update() {
    // One snapshot serves the whole pass, so enabling, marks and visibility cannot disagree with
    // each other.
    const CommandState state = state_();
    for (const auto& [name, action] : actions_) {
        const auto command = static_cast<Command>(action->data().toInt());
        action->setEnabled(state.Allows(command));
        // miSearchCmd has the same command as miSearch but is kept free of a check mark. An empty
        // result leaves the action as it is.
        if (const auto checked = CheckMark(command, state); checked && name != "miSearchCmd") {
            action->setCheckable(true);
            // This emits toggled, not triggered, so setting a mark does not execute the command.
            // It also corrects the mark that a checkable action flips by itself when clicked.
            action->setChecked(*checked);
        }
        // Goes by command instead of name, so it reaches the entries of the View menu and of the
        // layout submenu alike.
        if (command == Command::SmallIcons || command == Command::List)
            action->setVisible(state.Browsing);
    }
    UpdateVisibility(state);
}

// Names are listed here because the same command can be shown in one place and hidden in another:
// SaveSelected depends on Browsing in the toolbar but on FilesSelected in the file popup.
void CommandBars::UpdateVisibility(const CommandState& state) {
    const auto show = [this](bool visible, std::initializer_list<const char*> names) {
        for (const char* name : names)
            Action(name).setVisible(visible);
    };
    show(state.Browsing, {"TBLevelUp", "TBViewSeparator", "TBSaveSelected", "miSaveSelected", "miSelAll", "miRefresh"});
    show(state.Browsing && !state.Settings.EnableSimpleMode, {"miDeleted", "miExisting"});
    // The drive entries give way to the file entries while a folder is browsed, and the other way
    // round.
    show(!state.Browsing, {"miUmount", "miCreateImage", "miProperties"});
    show(state.Running != JobControl::Job::None, {"TBStop"});
    show(state.DriveSelected, {"ppOpen", "ppReopen", "ppCreateImage", "ppProperties"});
    // The layout submenu takes the place of the drive's own entries when no drive is selected.
    show(!state.DriveSelected, {"ppViewStyle"});
    show(state.ImageSelected, {"ppUmountImage"});
    show(state.FilesSelected, {"miPPFileRecover", "miPPFileProp"});
    // Without selected files the popup offers the layout submenu instead of Save and Properties;
    // Select All and Refresh stay in both cases.
    show(!state.FilesSelected, {"miPPFileView"});
}

// Gives no value for a command that is not a toggle or a layout, so Update does not make its
// action checkable.
std::optional<bool> CommandBars::CheckMark(Command command, const CommandState& state) const {
    switch (command) {
    // isHidden tells whether the toolbar itself was hidden; isVisible would also be false while
    // the window is not shown.
    case Command::ToggleToolbar: return !toolbar_->isHidden();
    case Command::ToggleStatusBar: return state.StatusBarShown;
    case Command::ToggleAddressBar: return state.AddressBarShown;
    // The left pane has one mode at a time. In Search mode the side bar and search marks are on
    // and the folder tree's is off.
    case Command::ToggleSideBar: return state.Left != LeftPane::Mode::Hidden;
    case Command::ToggleFolderTree: return state.Left == LeftPane::Mode::FolderTree;
    case Command::ToggleSearchPanel: return state.Left == LeftPane::Mode::Search;
    case Command::ToggleDeleted: return state.Settings.ShowDeleted;
    case Command::ToggleExisting: return state.Settings.ShowExisting;
    case Command::LargeIcons: return state.Style == vsIcon;
    case Command::SmallIcons: return state.Style == vsSmallIcon;
    case Command::List: return state.Style == vsList;
    case Command::Details: return state.Style == vsReport;
    default: return std::nullopt;
    }
}

} // namespace partiscope
