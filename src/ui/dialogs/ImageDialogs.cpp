/*
 * Holds the two dialogs that ask for disk image files, one to mount and one to create. Each checks
 * its input in accept, which calls Dialog::accept only when the input is usable; until then the
 * dialog stays open. The caller reads the result through GetImageName or Request afterwards.
 */
#include "ui/dialogs/ImageDialogs.h"

#include "foundation/FileNames.h"
#include "foundation/Format.h"
#include "foundation/Settings.h"
#include "ui/common/Captions.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>

namespace partiscope {
namespace {

constexpr const char* ImageFilter = "Disk Image (*.dsk *.img);;All Files (*)";
// Stored lists are found under this exact name, so changing it would lose them.
constexpr const char* KnownImagesSection = "KnowImages";
constexpr int MaxKnownImages = 20;

} // namespace

// The box is filled from knownImages_, so that member must be declared before cbImageName in the
// class: members are initialized in the order of declaration.
TfmConnectImage::TfmConnectImage(QWidget* owner, const host::System& system)
    : Dialog(owner, "fmConnectImage", "Mount disk image", {322, 113}), system_(system),
      knownImages_(ReadIniList(KnownImagesSection, MaxKnownImages)),
      cbImageName(NewHistoryBox("cbImageName", knownImages_)) {
    auto* lbIntro = Make<TextLabel>("lbIntro", "Please select the image file to mount:");
    Body().addWidget(lbIntro);
    Body().addWidget(cbImageName);
    Body().addStretch();

    auto* browse = Make<QPushButton>("Button3", "Browse ...");
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString start = GetImageName().empty() ? QDir::homePath() : ToQt(GetImageName());
        // A cancelled file dialog returns an empty string, which leaves the typed name alone.
        if (const QString file = QFileDialog::getOpenFileName(this, {}, start, ImageFilter); !file.isEmpty())
            cbImageName->setEditText(file);
    });
    QPushButton* btConnect = NewOkButton("btConnect", "Mount");
    QPushButton* btCancel = NewCancelButton("btCancel");
    QPushButton* btHelp = NewHelpButton("btHelp");
    // Position 0 is before the stretch, so Browse stands at the left edge and the other buttons at
    // the right.
    AddButtons({btConnect, btCancel, btHelp})->insertWidget(0, browse);
    // Browse joins the row last, and would otherwise come after Help in the tab order.
    setTabOrder(cbImageName, browse);
    ApplyFormTexts("fmConnectImage", {this, lbIntro, btConnect, btCancel, btHelp});
    cbImageName->setFocus();
}

void TfmConnectImage::accept() {
    if (GetImageName().empty())
        return;
    // The full path is remembered rather than the text as typed, so one file entered in two ways
    // need not appear twice.
    AppendIfNew(knownImages_, GetImageName());
    WriteIniList(KnownImagesSection, MaxKnownImages, knownImages_);
    Dialog::accept();
}

TfmCreateImage::TfmCreateImage(QWidget* owner, const host::System& system, std::string_view driveCaption)
    : Dialog(owner, "fmCreateImage", "Create image", {322, 281}), system_(system) {
    std::string name = ReplaceForbidden(driveCaption, R"(!&*+,./:;<=>?\^)");
    // A disk's name may end in a blank, which has no place before the extension.
    name.erase(name.find_last_not_of(' ') + 1);
    edFileName->setText(ToQt(name + ".dsk"));
    auto* browse = Make<QPushButton>("Button1", "Browse ...");
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::filesystem::path typed = edFileName->text().toStdString();
        // A name without a folder is looked up under "~", so "a.dsk" starts the file dialog from
        // "~/a.dsk".
        const std::string start = system_.FullPath(typed.has_parent_path() ? typed : "~" / typed);
        if (const QString file = QFileDialog::getSaveFileName(this, {}, ToQt(start), ImageFilter); !file.isEmpty())
            edFileName->setText(file);
    });

    Body().addWidget(Make<QLabel>("Label2", "Please specify the image file name:"));
    Body().addWidget(edFileName);
    Body().addWidget(browse, 0, Qt::AlignRight);
    Body().addWidget(BuildArea(), 1);
    AddButtons({NewOkButton("btnPrev", "Save"), NewCancelButton("btnCancel"), NewHelpButton("BitBtn1")});
    // The suggested name has no folder, which accept refuses, so the focus starts on the button
    // that can supply one.
    browse->setFocus();
}

QWidget* TfmCreateImage::BuildArea() {
    auto* region = new QWidget;
    auto* fields = new QFormLayout(region);
    fields->setContentsMargins(22, 0, 0, 0);
    fields->addRow("Begin from sector", edStart);
    fields->addRow("Sectors count", edSize);
    // This matches the initial choice of rbAll. From then on the toggled signal carries the state
    // of rbRegion both ways.
    region->setEnabled(false);
    connect(rbRegion, &QRadioButton::toggled, region, &QWidget::setEnabled);

    auto* area = Make<QGroupBox>("GroupBox2", " Area ");
    auto* layout = new QVBoxLayout(area);
    // The radio buttons exclude each other because they end up with the same parent, the group
    // box.
    for (QWidget* part : std::initializer_list<QWidget*>{rbAll, rbBoot, rbRegion, region})
        layout->addWidget(part);
    rbAll->setChecked(true);
    return area;
}

void TfmCreateImage::accept() {
    const std::string typed = edFileName->text().toStdString();
    // "disk.dsk" is refused here, while "out/disk.dsk" passes and is made a full path below.
    if (!std::filesystem::path(typed).has_parent_path()) {
        ShowWarning(this, FormatText(LngText(Msg::EnterCorrectPath), typed));
        return;
    }
    // The whole request is built anew on each attempt, so nothing remains from one that failed.
    // The boot sector is a count of 1, and a region overrides both start and count below.
    request_ = {.FileName = system_.FullPath(typed), .SectorCount = rbBoot->isChecked() ? 1 : AllSectors};
    if (rbRegion->isChecked()) {
        const auto start = ReadNumberField(*edStart, std::numeric_limits<std::int64_t>::max());
        // The second field is read only if the first was valid, so the user gets one message at a
        // time. ReadNumberField has shown it already.
        const auto count = start ? ReadNumberField(*edSize, std::numeric_limits<std::int64_t>::max()) : std::nullopt;
        if (!start || !count)
            return;
        request_.StartSector = *start;
        request_.SectorCount = *count;
    }
    Dialog::accept();
}

} // namespace partiscope
