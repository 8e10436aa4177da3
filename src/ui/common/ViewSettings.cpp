/*
 * Loads and saves the view options in one section of the settings file. Both directions walk the
 * same table of flags, so a new plain flag needs only its field and one row there. The switch for
 * the advanced FAT search is a global outside ViewSettings, and loading sets it as a side effect.
 */
#include "ui/common/ViewSettings.h"

#include "foundation/Format.h"
#include "foundation/Settings.h"
#include "fs/fat/FatVolume.h"

namespace partiscope {
namespace {

constexpr const char* Section = "main";

struct Flag {
    const char* Key;
    bool ViewSettings::*Field;
};

// Fields inherited from ListingRules fit here too, since a pointer to a base member converts to
// one of the derived class.
constexpr Flag Flags[] = {
    {"BeepOnErrors", &ViewSettings::BeepOnErrors},
    {"ShowDeleted", &ViewSettings::ShowDeleted},
    {"ShowExisting", &ViewSettings::ShowExisting},
    {"ShowDebugMsg", &ViewSettings::ShowDebugMsg},
    {"ShowNTFSSystemFiles", &ViewSettings::ShowNTFSSystemFiles},
    {"floppysupport", &ViewSettings::FloppySupport},
    {"show_lost_found", &ViewSettings::show_lost_found},
    {"ShowPhysicalDrives", &ViewSettings::ShowPhysicalDrives},
    {"EnableSimpleMode", &ViewSettings::EnableSimpleMode},
    {"ShowLevelUpDoubleDot", &ViewSettings::ShowLevelUpDoubleDot},
    {"AutoStartWizard", &ViewSettings::AutoStartWizard},
};

std::string ColumnKey(int column) {
    // The number is the FileColumn value, so fcType gives "show_col_1". Reordering that enum would
    // change what stored files mean.
    return FormatText("show_col_%d", column);
}

} // namespace

ViewSettings LoadSettings() {
    ViewSettings settings;
    for (const Flag& flag : Flags)
        settings.*flag.Field = ReadIniFlag(Section, flag.Key, settings.*flag.Field);
    SetShowModuleNames(settings.ShowDebugMsg);
    FatAdvSearchEnabled = ReadIniFlag(Section, "FatAdvSearch", true);
    settings.FilterFilesWithFilemask = ReadIniString(Section, "FilterFilesWithFilemask");

    bool anyColumnStored = false;
    for (int column = fcType; column < FileColumnCount; ++column) {
        // -1 tells an absent key from a stored 0. A file with just show_col_2=0 counts as stored,
        // so the default columns below are not applied.
        const int value = ReadIniInteger(Section, ColumnKey(column), -1);
        settings.ShowColumn[column] = value > 0;
        anyColumnStored |= value != -1;
    }
    // The name column has no key and cannot be hidden.
    settings.ShowColumn[fcName] = true;
    if (!anyColumnStored)
        settings.ShowColumn[fcType] = settings.ShowColumn[fcSize] = settings.ShowColumn[fcCreated] = true;
    return settings;
}

void SaveSettings(const ViewSettings& settings) {
    for (const Flag& flag : Flags)
        WriteIniFlag(Section, flag.Key, settings.*flag.Field);
    WriteIniFlag(Section, "FatAdvSearch", FatAdvSearchEnabled);
    WriteIniFlag(Section, "First", false);
    WriteIniString(Section, "FilterFilesWithFilemask", settings.FilterFilesWithFilemask);
    for (int column = fcType; column < FileColumnCount; ++column)
        WriteIniFlag(Section, ColumnKey(column), settings.ShowColumn[column]);
}

} // namespace partiscope
