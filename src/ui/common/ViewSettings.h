#pragma once

#include "ui/jobs/FolderListing.h"

#include <array>

namespace partiscope {

/// The numbers are those of the settings file.
enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

/// The file list's logical columns, numbered as in the settings file.
enum FileColumn { fcName, fcType, fcSize, fcCreated, fcModified, fcPrognosis, fcFileId, fcParentId, FileColumnCount };

/// The keys of section "main" other than the window's layout. They reach the file when the window closes.
struct ViewSettings : ListingRules {
    bool ShowDebugMsg = false;
    bool BeepOnErrors = false;
    bool FloppySupport = true;
    bool ShowPhysicalDrives = false;
    bool EnableSimpleMode = true;
    bool ShowLevelUpDoubleDot = false;
    /// Has no effect, but is kept in the file.
    bool AutoStartWizard = true;
    std::array<bool, FileColumnCount> ShowColumn{};
};

ViewSettings LoadSettings();
void SaveSettings(const ViewSettings& settings);

} // namespace partiscope
