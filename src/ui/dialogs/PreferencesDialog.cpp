#include "ui/dialogs/PreferencesDialog.h"

#include "ui/common/QtText.h"

#include <QGroupBox>
#include <QTabWidget>

namespace partiscope {
namespace {

constexpr std::array<std::pair<FileColumn, const char*>, 7> ColumnItems = {{{fcName, "Name"},
                                                                            {fcType, "Type"},
                                                                            {fcSize, "Size"},
                                                                            {fcCreated, "Created"},
                                                                            {fcModified, "Modified"},
                                                                            {fcFileId, "File Index"},
                                                                            {fcParentId, "Parent Index"}}};

QGroupBox* NewGroup(const char* title, std::initializer_list<QWidget*> controls) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    for (QWidget* control : controls)
        layout->addWidget(control);
    return group;
}

} // namespace

TfmNTFSPreference::TfmNTFSPreference(QWidget* owner, ViewSettings& settings)
    : Dialog(owner, "fmNTFSPreference", "Preferences", {403, 430}), settings_(settings) {
    auto* page = new QWidget;
    auto* groups = new QVBoxLayout(page);
    groups->addWidget(NewGroup(" Interface ", {cbShowDoubleDot, new QLabel("Visible columns:"), ListViewColumns}));
    groups->addWidget(NewGroup(" System ", {cbShowNTFSSystemFiles, cbShowPhysicalDrives, cbFilterFiles, edFilterMask}));
    auto* tabs = new QTabWidget;
    tabs->addTab(page, "General");
    Body().addWidget(tabs);
    AddButtons({NewOkButton("Button1", "Ok"), NewCancelButton("Button2"), NewHelpButton("btHelp")});

    // As much as the settings file gives back.
    edFilterMask->setMaxLength(1023);
    edFilterMask->setEnabled(false);
    connect(cbFilterFiles, &QCheckBox::toggled, this, [this](bool filtering) {
        edFilterMask->setEnabled(filtering);
        edFilterMask->setFocus();
    });
    ShowSettings();
}

void TfmNTFSPreference::ShowSettings() {
    cbShowDoubleDot->setChecked(settings_.ShowLevelUpDoubleDot);
    cbShowNTFSSystemFiles->setChecked(settings_.ShowNTFSSystemFiles);
    cbShowPhysicalDrives->setChecked(settings_.ShowPhysicalDrives);
    cbFilterFiles->setChecked(!settings_.FilterFilesWithFilemask.empty());
    edFilterMask->setText(ToQt(settings_.FilterFilesWithFilemask));
    for (const auto& [column, caption] : ColumnItems) {
        ListViewColumns->addItem(caption);
        ListViewColumns->item(ListViewColumns->count() - 1)
            ->setCheckState(settings_.ShowColumn[column] ? Qt::Checked : Qt::Unchecked);
    }
    ListViewColumns->setFixedHeight(ListViewColumns->count() * ListViewColumns->sizeHintForRow(0) + 8);
}

void TfmNTFSPreference::accept() {
    settings_.ShowLevelUpDoubleDot = cbShowDoubleDot->isChecked();
    settings_.ShowNTFSSystemFiles = cbShowNTFSSystemFiles->isChecked();
    settings_.ShowPhysicalDrives = cbShowPhysicalDrives->isChecked();
    settings_.FilterFilesWithFilemask = cbFilterFiles->isChecked() ? edFilterMask->text().toStdString() : "";
    // The name cannot be hidden, and the prognosis has no item.
    for (int row = 1; row < ListViewColumns->count(); ++row)
        settings_.ShowColumn[ColumnItems[row].first] = ListViewColumns->item(row)->checkState() == Qt::Checked;
    settings_.ShowColumn[fcPrognosis] = false;
    Dialog::accept();
}

} // namespace partiscope
