#pragma once

#include "disk/PartitionTable.h"
#include "host/Host.h"
#include "ui/dialogs/Dialog.h"
#include "ui/jobs/SaveParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

namespace partiscope {

/// Asks where to save, and makes sure that the folder exists.
class TfmSave : public Dialog {
public:
    /// `partition` is the one to be read; `usedFolders` are offered in the list.
    TfmSave(QWidget* owner, const host::Host& host, const TPartitionTable& table, int partition,
            const std::vector<std::string>& usedFolders);

    TSaveParams Params() const;
    void accept() override;

private:
    QLayout* BuildChoices();
    void LoadSettings();
    void SaveSettings() const;
    bool PrepareFolder(const std::string& path);

    host::Host host_;
    const TPartitionTable& table_;
    int partition_;

    QLabel* Label1 = Make<QLabel>("Label1", "Output folder:");
    QComboBox* edDir;
    QCheckBox* cbSaveDirs = Make<QCheckBox>("cbSaveDirs", "Save directory structure");
    QCheckBox* cbAutoSave = Make<QCheckBox>("cbAutoSave", "Use known file signatures while recovery (recommended)");
    QGroupBox* GroupBox2 = Make<QGroupBox>("GroupBox2", " Where files were deleted ");
    QRadioButton* rbWin9x = Make<QRadioButton>("rbWin9x", "Files were deleted in Windows 95, 98, Me");
    QRadioButton* rbWinNT = Make<QRadioButton>("rbWinNT", "Files were deleted in Windows NT, 2000, XP");
    QRadioButton* rbUnknow = Make<QRadioButton>("rbUnknow", "Don't know");
    QGroupBox* GroupBox = Make<QGroupBox>("GroupBox", " Save method ");
    QRadioButton* rbNormal = Make<QRadioButton>("rbNormal", "Simple");
    QRadioButton* rbAdv = Make<QRadioButton>("rbAdv", "Alternative");
};

} // namespace partiscope
