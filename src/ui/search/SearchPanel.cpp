/*
 * Shows the search form and turns its fields into a TSearchCriteria for OnSearch. The constructor
 * sets the colours, has BuildCriteria arrange the fields inside a scrolling card, and then fills
 * in texts and stored choices. SetSearchLocation has to name a partition before btnSearchClick
 * will start a search. FrameResize places the card by hand whenever the panel or its content
 * changes size, and paintEvent draws the background and frame around it.
 */
#include "ui/search/SearchPanel.h"

#include "foundation/Settings.h"
#include "ui/common/Captions.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"

#include <QEvent>
#include <QFormLayout>
#include <QPainter>
#include <QScrollBar>

namespace partiscope {
namespace {

constexpr const char* Section = "Search";
// Margin lies around the card and Padding inside it. FrameResize and minimumSizeHint add up the
// same distances that the card's layout uses, so a change has to reach both.
constexpr int Margin = 10;
constexpr int Padding = 8;

// The milliseconds count from 1970 in UTC whatever zone the QDateTime has, so the result is a UTC
// time.
FileTime FileTimeOf(const QDateTime& moment) {
    return ToFileTime(
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(moment.toMSecsSinceEpoch())));
}

} // namespace

TfmSearch::TfmSearch(bool simpleMode) {
    setObjectName("fmSearch");
    // The colours are fixed, so the text must not follow a dark desktop's.
    QPalette colours(QColor(0xEF, 0xF2, 0xFB), QColor(0xD6, 0xDF, 0xF7));
    // Else a disabled field would be as white as one that takes typing.
    colours.setColor(QPalette::Disabled, QPalette::Base, colours.color(QPalette::Window));
    setPalette(colours);

    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setWidget(BuildCriteria());
    // The content's layout requests go to the content and not to this panel, so eventFilter
    // listens for them there.
    ScrollBox->widget()->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btnCancel, btnSearch}) {
        // Outside a dialog, this is what lets Enter press the focused button.
        button->setAutoDefault(true);
        buttons->addWidget(button);
    }
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(Padding, Padding, Padding, Padding);
    cardLayout->setSpacing(Padding);
    cardLayout->addWidget(ScrollBox);
    cardLayout->addLayout(buttons);
    setFocusProxy(edFileName);
    ApplyLngProfile();

    // In simple mode both boxes are hidden and fixed to deleted files only, whatever the settings
    // hold.
    cbNormalFiles->setChecked(!simpleMode && ReadIniFlag(Section, "normalfiles", true));
    cbOnlyDeleted->setChecked(simpleMode || ReadIniFlag(Section, "Deletedfiles", true));
    cbNormalFiles->setHidden(simpleMode);
    cbOnlyDeleted->setHidden(simpleMode);
    cbLookSubDirs->setChecked(true);

    // Enter goes through click, so it does nothing while the button is disabled.
    connect(edFileName, &QLineEdit::returnPressed, btnSearch, &QPushButton::click);
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    // OnCancel is looked up at the click, so it can be set after the panel was built.
    connect(btnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

QWidget* TfmSearch::BuildCriteria() {
    SetBold(*Label7);
    edFileName->setMaxLength(TSearchCriteria::MaxMaskLength);
    ebText->setMaxLength(TSearchCriteria::MaxTextLength);
    edSearchIn->setReadOnly(true);
    // Starts from the panel's palette, which the constructor therefore sets before it calls
    // BuildCriteria.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Base, QColor(0xE2, 0xE9, 0xFA));
    edSearchIn->setPalette(tinted);
    // A format such as "dd.MM.yy" becomes "dd.MM.yyyy". One that has "yyyy" already is left alone,
    // since replacing would double its year.
    for (QDateEdit* picker : {MinDateTime, MaxDateTime}) {
        picker->setCalendarPopup(true);
        TakeWheelOnlyWithFocus(*picker);
        // A year of two digits could not be told from that of another century.
        if (!picker->displayFormat().contains("yyyy"))
            picker->setDisplayFormat(picker->displayFormat().replace("yy", "yyyy"));
    }
    AddChoices(*pnlDate, {rbAnyDate, rbLastWeek, rbLastMonth, rbCustomDate},
               {{Label5, MinDateTime}, {Label6, MaxDateTime}});
    AddChoices(*pnlFileSize, {rbAnySize, rbSmallSize, rbLessMB, rbMoreMb, rbCustomSize},
               {{Label3, edMinSize}, {Label4, edMaxSize}});
    for (QCheckBox* option : {cbOnlyDeleted, cbNormalFiles, cbLookSubDirs})
        pnlAdv->Body().addWidget(option);

    auto* criteria = new QWidget;
    auto* layout = new QVBoxLayout(criteria);
    layout->setContentsMargins({});
    layout->setSpacing(4);
    for (QWidget* part : std::initializer_list<QWidget*>{Label7, lbSearchFor, edFileName, Label1, ebText, Label2,
                                                         edSearchIn, pnlDate, pnlFileSize, pnlAdv})
        layout->addWidget(part);
    // Takes up the spare height, so that the parts stay together at the top.
    layout->addStretch();
    return criteria;
}

/// The last choice is the one that the custom fields belong to.
void TfmSearch::AddChoices(SearchSection& section, std::initializer_list<QRadioButton*> choices,
                           std::initializer_list<std::pair<QLabel*, QWidget*>> customFields) {
    for (QRadioButton* choice : choices) {
        section.Body().addWidget(choice);
        choice->setChecked(choice == *choices.begin());
        connect(choice, &QRadioButton::toggled, this, [choice](bool chosen) { SetBold(*choice, chosen); });
    }
    auto* form = new QFormLayout;
    form->setContentsMargins(20, 0, 0, 0);
    for (const auto& [label, field] : customFields) {
        form->addRow(label, field);
        // The fields start disabled because the first choice is the checked one. The last choice's
        // toggled signal then passes its state straight to setEnabled, so they are open only while
        // it is chosen.
        field->setEnabled(false);
        connect(*std::prev(choices.end()), &QRadioButton::toggled, field, &QWidget::setEnabled);
    }
    section.Body().addLayout(form);
}

void TfmSearch::ApplyLngProfile() {
    ApplyFormTexts(
        "fmSearch",
        {lbSearchFor,  Label2, Label1,  pnlFileSize->Header(), rbAnySize,     rbSmallSize,   rbLessMB,    rbMoreMb,
         rbCustomSize, Label5, Label6,  pnlDate->Header(),     rbAnyDate,     rbLastWeek,    rbLastMonth, rbCustomDate,
         Label3,       Label4, nullptr, cbOnlyDeleted,         cbNormalFiles, cbLookSubDirs, btnCancel,   btnSearch,
         Label7});
}

// Wide enough for the two buttons side by side and for the widest choice, plus the margins on both
// sides and the scroll bar, but at least 226. With a widest part of 200 and a scroll bar of 17
// this is 200 + 36 + 17 = 253. The height may shrink to 0, as the content scrolls.
QSize TfmSearch::minimumSizeHint() const {
    int widest = btnCancel->sizeHint().width() + btnSearch->sizeHint().width();
    for (const QAbstractButton* choice : ScrollBox->findChildren<QAbstractButton*>())
        widest = std::max(widest, choice->sizeHint().width() + Padding);
    return {std::max(226, widest + 2 * (Margin + Padding) + ScrollBox->verticalScrollBar()->sizeHint().width()), 0};
}

/// The card is as tall as its content, or as the panel allows.
void TfmSearch::FrameResize() {
    // A panel 300 wide gives a card of 280 and content of 264. The height adds Padding three
    // times: above the content, between it and the buttons, and below them. When the panel is too
    // low for that, the card is cut to fit and ScrollBox scrolls.
    const int cardWidth = width() - 2 * Margin;
    const int content = ScrollBox->widget()->heightForWidth(cardWidth - 2 * Padding);
    const int wanted = content + btnSearch->sizeHint().height() + 3 * Padding;
    card_->setGeometry(Margin, Margin, cardWidth, std::min(wanted, height() - 2 * Margin));
    // The frame is painted on the panel and not by the card, so moving the card alone would leave
    // the old frame standing.
    update();
}

void TfmSearch::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x72, 0x93, 0xDF));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(palette().window());
    // The pen is centred on the outline, so half a pixel inwards puts a line one pixel wide on
    // whole pixels.
    painter.drawRoundedRect(QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void TfmSearch::resizeEvent(QResizeEvent* /*event*/) {
    FrameResize();
}

bool TfmSearch::eventFilter(QObject* /*watched*/, QEvent* event) {
    // Sent when the content needs another size, for example after a part of it is shown or hidden.
    // updateGeometry passes the news to the layout around the panel. Returning false lets the
    // content handle the event too.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        FrameResize();
    }
    return false;
}

void TfmSearch::SetSearchLocation(int partition, const FolderPath& path, const std::string& display) {
    partitionIndex_ = partition;
    searchPath_ = path;
    edSearchIn->setText(partition != NoPartition ? ToQt(display) : ToQt(Msg::OpenDriveFirst));
}

void TfmSearch::btnSearchClick() {
    if (partitionIndex_ == NoPartition) {
        ShowWarning(window(), LngText(Msg::SelectDiskToSearch));
        return;
    }
    TSearchCriteria criteria;
    // A size that cannot be read ends the click here, before any setting is written or a search
    // begins.
    if (!ReadSize(criteria))
        return;
    ReadDates(criteria);
    // An empty field keeps the default mask "*", which TSearchCriteria starts with.
    if (!edFileName->text().isEmpty())
        criteria.Mask = edFileName->text().toStdString();
    criteria.Text = ebText->text().toStdString();
    criteria.Flags |= criteria.Text.empty() ? 0U : sfText;
    // With both boxes ticked the filter has every bit, and with only cbOnlyDeleted it has
    // faDeleted alone. With neither it is 0, and SearchMatchAttributes lets nothing through.
    criteria.AttrFilter = (cbNormalFiles->isChecked() ? TSearchCriteria::ExistingEntries : 0) |
                          (cbOnlyDeleted->isChecked() ? faDeleted : 0);
    criteria.ExcludeDeleted = !cbOnlyDeleted->isChecked();
    criteria.LookSubDirs = cbLookSubDirs->isChecked();

    WriteIniFlag(Section, "normalfiles", cbNormalFiles->isChecked());
    WriteIniFlag(Section, "Deletedfiles", cbOnlyDeleted->isChecked());
    // A copy, since browsing during the search moves the location.
    OnSearch(partitionIndex_, FolderPath(searchPath_), criteria);
}

bool TfmSearch::ReadSize(TSearchCriteria& criteria) const {
    constexpr std::int64_t KB = 1024;
    // The two upper limits are 100 * 1024 = 102400 and 1000 * 1024 = 1024000 bytes. rbMoreMb
    // starts at that same 1024000, and since bounds are inclusive, a file of exactly this size
    // matches both rbLessMB and rbMoreMb.
    if (rbSmallSize->isChecked() || rbLessMB->isChecked()) {
        criteria.Flags |= sfMaxSize;
        criteria.MaxSize = (rbSmallSize->isChecked() ? 100 : 1000) * KB;
    } else if (rbMoreMb->isChecked()) {
        criteria.Flags |= sfMinSize;
        criteria.MinSize = 1000 * KB;
    } else if (rbCustomSize->isChecked()) {
        // The fields hold KB. The limit of 32 bits keeps the product with 1024 well within 64
        // bits. The second field is read only if the first was valid, so one bad entry is dealt
        // with at a time.
        const auto least = ReadNumberField(*edMinSize, std::numeric_limits<std::int32_t>::max());
        const auto most = least ? ReadNumberField(*edMaxSize, std::numeric_limits<std::int32_t>::max()) : std::nullopt;
        if (!least || !most)
            return false;
        criteria.Flags |= sfMinSize | sfMaxSize;
        criteria.MinSize = *least * KB;
        criteria.MaxSize = *most * KB;
    }
    return true;
}

void TfmSearch::ReadDates(TSearchCriteria& criteria) const {
    if (rbCustomDate->isChecked()) {
        criteria.Flags |= sfDateFrom | sfDateTo;
        // The criteria hold wall clock times, so the chosen days are taken as UTC, which adds no
        // shift. DateTo is the last tick before the next day begins: with 5 March as the end, a
        // file of that evening still matches.
        criteria.DateFrom = FileTimeOf(MinDateTime->date().startOfDay(Qt::UTC));
        criteria.DateTo = FileTimeOf(MaxDateTime->date().addDays(1).startOfDay(Qt::UTC)) - 1;
    } else if (!rbAnyDate->isChecked()) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        criteria.Flags |= sfDateFrom;
        // Here the start is a real moment, a week or a month before now, so it has to be turned
        // into wall clock time. No end is set. A month back from 31 March is the last day of
        // February, as addMonths shortens the day to fit.
        criteria.DateFrom =
            ToWallClock(FileTimeOf(rbLastWeek->isChecked() ? now.addDays(-7) : now.addMonths(-1)), TimeBase::Utc);
    }
}

} // namespace partiscope
