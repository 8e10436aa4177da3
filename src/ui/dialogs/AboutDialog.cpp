/*
 * Builds the About box: a heading with picture and text lines, a banner button and an Ok button.
 * The link and the banner share one handler, which opens the help page.
 */
#include "ui/dialogs/AboutDialog.h"

#include "ui/common/Artwork.h"
#include "ui/common/Program.h"

namespace partiscope {

TfmAbout::TfmAbout(QWidget* owner) : Dialog(owner, "fmAbout", "About", {304, 243}) {
    const auto openPage = [this] { OpenHelpPage(this); };
    auto* title = Make<QLabel>("lbTitle", GetProgramTitle());
    SetBold(*title);
    QLabel* lbWWW = NewLink("lbWWW", "Velmaris Research");
    connect(lbWWW, &QLabel::linkActivated, this, openPage);

    auto* heading = new QGridLayout;
    heading->setHorizontalSpacing(14);
    // The picture spans four rows of column 0, one for each label that the loop puts in column 1.
    // Another label needs a larger span.
    heading->addWidget(NewPicture(Artwork("partiscope"), 48), 0, 0, 4, 1, Qt::AlignTop);
    int row = 0;
    for (QLabel* line :
         {title, new QLabel("Reads FAT and NTFS volumes"), new QLabel("and never writes to them."), lbWWW})
        heading->addWidget(line, row++, 1);

    auto* offer = new QLabel("Try fo FREE:");
    SetBold(*offer);
    offer->setForegroundRole(QPalette::Highlight);
    auto* picture = Make<QPushButton>("nerovia");
    // The drawing is made for the screen's pixel ratio, while the icon size below is in logical
    // pixels.
    picture->setIcon(Drawing("about-banner.svg", devicePixelRatio()));
    picture->setIconSize({278, 77});
    picture->setStyleSheet("border: none");
    picture->setCursor(Qt::PointingHandCursor);
    connect(picture, &QPushButton::clicked, this, openPage);

    Body().addLayout(heading);
    Body().addWidget(offer);
    Body().addWidget(picture);
    Body().addWidget(NewRule());
    QPushButton* btOk = NewOkButton("btOk", "&Ok");
    AddButtons({btOk});
    btOk->setFocus();
}

} // namespace partiscope
