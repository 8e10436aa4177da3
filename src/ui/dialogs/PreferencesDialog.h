#pragma once

#include "ui/common/ViewSettings.h"
#include "ui/dialogs/Dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

namespace partiscope {

/// Changes `settings` when it is accepted.
class TfmNTFSPreference : public Dialog {
public:
    TfmNTFSPreference(QWidget* owner, ViewSettings& settings);

    void accept() override;

private:
    void ShowSettings();

    ViewSettings& settings_;
    QCheckBox* cbShowDoubleDot = Make<QCheckBox>("cbShowDoubleDot", R"(Show ".." symbol in folders)");
    QListWidget* ListViewColumns = Make<QListWidget>("ListViewColumns");
    QCheckBox* cbShowNTFSSystemFiles = Make<QCheckBox>("cbShowNTFSSystemFiles", "Show NTFS system files");
    QCheckBox* cbShowPhysicalDrives = Make<QCheckBox>("cbShowPhysicalDrives", "Show Physical drives");
    QCheckBox* cbFilterFiles = Make<QCheckBox>("cbFilterFiles", "Filter visible files with filemask");
    QLineEdit* edFilterMask = Make<QLineEdit>("edFilterMask");
};

} // namespace partiscope
