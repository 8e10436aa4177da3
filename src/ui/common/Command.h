#pragma once

namespace partiscope {

/// What a menu item, button, key or side-bar task asks the main window to do.
enum class Command {
    None = 0,
    MountImage = 1,
    UnmountImage = 2,
    OpenDrive = 3,
    ReopenDrive = 4,
    CreateImage = 5,
    RescanDrives = 6,
    DriveProperties = 7,
    ShowDrives = 100,
    SaveSelected = 101,
    FileProperties = 102,
    RefreshFiles = 103,
    Back = 200,
    Forward = 201,
    LevelUp = 202,
    ShowSearchPanel = 203,
    ShowLostFiles = 204,
    ShowSearchResults = 205,

    Exit = 1000,
    Stop,
    SelectAll,
    ToggleToolbar,
    ToggleStatusBar,
    ToggleSideBar,
    ToggleAddressBar,
    ToggleFolderTree,
    ToggleSearchPanel,
    ToggleDeleted,
    ToggleExisting,
    LargeIcons,
    SmallIcons,
    List,
    Details,
    Preferences,
    Log,
    Help,
    About,
};

} // namespace partiscope
