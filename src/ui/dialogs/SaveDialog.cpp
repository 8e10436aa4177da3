#include "ui/dialogs/SaveDialog.h"

#include "disk/PartitionTypes.h"
#include "foundation/Format.h"
#include "foundation/Settings.h"
#include "ui/common/Captions.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace partiscope {
namespace {

constexpr const char* Section = "Save";

void Fill(QGroupBox* group, std::initializer_list<QRadioButton*> choices) {
    auto* layout = new QVBoxLayout(group);
    for (QRadioButton* choice : choices)
        layout->addWidget(choice);
}

} // namespace

TfmSave::TfmSave(QWidget* owner, const host::Host& host, const TPartitionTable& table, int partition,
                 const std::vector<std::string>& usedFolders)
    : Dialog(owner, "fmSave", "Files Recovery", {501, 356}), host_(host), table_(table), partition_(partition),
      edDir(NewHistoryBox("edDir", usedFolders)) {
    auto* picture = Make<QLabel>("Image1");
    picture->setPixmap(QPixmap(":/save-side.jpg"));
    picture->setScaledContents(true);
    picture->setFixedWidth(165);

    auto* page = Make<QWidget>("pnlSelectDir");
    page->setBackgroundRole(QPalette::Base);
    page->setAutoFillBackground(true);
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins({});
    columns->addWidget(picture);
    columns->addLayout(BuildChoices(), 1);

    Body().setContentsMargins({});
    Body().setSpacing(0);
    Body().addWidget(page, 1);
    Body().addWidget(NewRule());
    QPushButton* btnPrev = NewOkButton("btnPrev", "Save");
    QPushButton* btnCancel = NewCancelButton("btnCancel");
    QPushButton* help = NewHelpButton("BitBtn1");
    QHBoxLayout* buttons = AddButtons({btnPrev, btnCancel, help});
    buttons->setContentsMargins(11, 11, 11, 11);
    buttons->setSpacing(6);
    ApplyFormTexts("fmSave", {Label1, cbSaveDirs, GroupBox2, rbWin9x, rbWinNT, rbUnknow, GroupBox, rbNormal, rbAdv,
                              btnPrev, btnCancel, help, nullptr, nullptr, this});
    LoadSettings();

    const int type = table.GetPartitionType(partition);
    QSizePolicy keepRoom = GroupBox->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(IsFatPartitionType(type));
    GroupBox->setSizePolicy(keepRoom);
    cbAutoSave->setVisible(IsFatPartitionType(type));
    GroupBox2->setVisible(IsLargeFatPartitionType(type));
    GroupBox->setVisible(IsFatPartitionType(type) && !cbAutoSave->isChecked());
    connect(cbAutoSave, &QCheckBox::toggled, GroupBox, &QWidget::setHidden);
    edDir->setFocus();
}

QLayout* TfmSave::BuildChoices() {
    auto* browse = Make<QPushButton>("Button1", "&Browse ...");
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString start = Params().OutDir.empty() ? QDir::homePath() : ToQt(Params().OutDir);
        if (const QString folder = QFileDialog::getExistingDirectory(this, {}, start); !folder.isEmpty())
            edDir->setEditText(folder);
    });
    auto* underFolder = new QHBoxLayout;
    underFolder->addWidget(cbSaveDirs, 1);
    underFolder->addWidget(browse);
    Fill(GroupBox2, {rbWin9x, rbWinNT, rbUnknow});
    Fill(GroupBox, {rbNormal, rbAdv});

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(9, 13, 14, 13);
    layout->addWidget(Label1);
    layout->addWidget(edDir);
    layout->addLayout(underFolder);
    layout->addWidget(cbAutoSave);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox);
    layout->addStretch();
    return layout;
}

void TfmSave::LoadSettings() {
    edDir->setEditText(ToQt(ReadIniString(Section, "lastdir")));
    edDir->lineEdit()->selectAll();
    cbSaveDirs->setChecked(ReadIniFlag(Section, "savedirs", true));
    cbAutoSave->setChecked(ReadIniFlag(Section, "AutoSave", true));

    int family = ReadIniInteger(Section, "delin", -1);
    if (family == -1)
        family = host_.system.IsWinNT() ? TSaveParams::WindowsNT : TSaveParams::Windows9x;
    rbWin9x->setChecked(family == TSaveParams::Windows9x);
    rbWinNT->setChecked(family == TSaveParams::WindowsNT);
    rbUnknow->setChecked(family == TSaveParams::NotKnown);
    (ReadIniInteger(Section, "alg", 0) == frmContiguous ? rbNormal : rbAdv)->setChecked(true);
}

void TfmSave::SaveSettings() const {
    const TSaveParams params = Params();
    WriteIniString(Section, "lastdir", params.OutDir);
    WriteIniInteger(Section, "delin", params.DeletedUnder);
    WriteIniInteger(Section, "alg", params.Method);
    WriteIniFlag(Section, "savedirs", params.SaveDirs);
    WriteIniFlag(Section, "AutoSave", params.UseSignatures);
}

TSaveParams TfmSave::Params() const {
    const auto notWin9x = rbWinNT->isChecked() ? TSaveParams::WindowsNT : TSaveParams::NotKnown;
    return {.OutDir = host_.system.FullPath(edDir->currentText().toStdString()),
            .DeletedUnder = rbWin9x->isChecked() ? TSaveParams::Windows9x : notWin9x,
            .Method = rbNormal->isChecked() ? frmContiguous : frmFreeClusters,
            .SaveDirs = cbSaveDirs->isChecked(),
            .UseSignatures = cbAutoSave->isChecked()};
}

void TfmSave::accept() {
    if (!PrepareFolder(Params().OutDir))
        return;
    SaveSettings();
    Dialog::accept();
}

bool TfmSave::PrepareFolder(const std::string& path) {
    if (path.empty()) {
        ShowWarning(this, FormatText(LngText(Msg::EnterCorrectPath), path));
        return false;
    }
    // Asked before the folder is made, since even that can overwrite what the user wants back.
    if (table_.HoldsFolder(partition_, path) && !ConfirmWarning(this, LngText(Msg::SamePartition)))
        return false;
    if (const auto error = host_.files.CreateFolders(path)) {
        ShowWarning(this, CannotCreateFolderText(path, error));
        return false;
    }
    if (host_.files.KindOf(path) != host::PathKind::Folder) {
        ShowWarning(this, FormatText(LngText(Msg::FolderMissing), path));
        return false;
    }
    return true;
}

} // namespace partiscope
