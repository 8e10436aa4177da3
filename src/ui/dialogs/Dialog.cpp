/*
 * Gives the program's dialogs a common frame and its property pages a common grid. A derived
 * dialog fills the body, adds its buttons and is then run with ShowModal, which fixes the size
 * from what the body holds by that time. Contents added later would not be measured.
 */
#include "ui/dialogs/Dialog.h"

#include "ui/common/Program.h"
#include "ui/common/QtText.h"

namespace partiscope {

Dialog::Dialog(QWidget* owner, const char* name, const QString& caption, QSize designSize)
    : QDialog(owner), designSize_(designSize) {
    setObjectName(name);
    setWindowTitle(caption);
}

bool Dialog::ShowModal() {
    // Enter presses the default button wherever the focus is, except on Cancel.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(button == cancel_);
    // Styles and fonts must be applied before the texts are measured.
    ensurePolished();
    const int width = std::max(designSize_.width(), body_->totalSizeHint().width());
    // Wrapped text gets taller as it gets narrower, so the height is asked for the final width. A
    // design of 322 by 113 whose texts need 150 becomes 322 by 150.
    const int height =
        body_->hasHeightForWidth() ? body_->totalHeightForWidth(width) : body_->totalMinimumSize().height();
    setFixedSize(width, std::max(designSize_.height(), height));
    return exec() == Accepted;
}

// The list must not be empty, as its first button is read without a check. The returned row lets a
// caller insert more, and position 0 lies left of the stretch.
QHBoxLayout* Dialog::AddButtons(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    body_->addLayout(row);
    row->addStretch();
    for (QPushButton* button : buttons)
        row->addWidget(button);
    (*buttons.begin())->setDefault(true);
    return row;
}

QPushButton* Dialog::NewOkButton(const char* name, const QString& caption) {
    auto* button = Make<QPushButton>(name, caption);
    // accept is virtual, so the click reaches a derived dialog's override, which keeps the dialog
    // open by returning without calling the base.
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

QPushButton* Dialog::NewCancelButton(const char* name, const QString& caption) {
    cancel_ = Make<QPushButton>(name, caption);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    return cancel_;
}

QPushButton* Dialog::NewHelpButton(const char* name) {
    auto* button = Make<QPushButton>(name, "Help");
    connect(button, &QPushButton::clicked, this, [this] { OpenHelpPage(this); });
    return button;
}

PropertyPage::PropertyPage(const QIcon& icon, const char* titleName, std::string_view title) {
    auto* name = Make<TextLabel>(titleName, ToQt(title));
    SetBold(*name);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(16);
    heading->addWidget(NewPicture(icon, 32));
    heading->addWidget(name, 1);

    rows_->setColumnStretch(1, 1);
    rows_->setHorizontalSpacing(16);
    rows_->setVerticalSpacing(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addLayout(heading);
    layout->addLayout(rows_);
    layout->addStretch();
    AddRule();
}

void PropertyPage::AddRow(const char* caption, const char* valueName, std::string_view value) {
    // The row count is the first row below everything added so far.
    const int row = rows_->rowCount();
    rows_->addWidget(new QLabel(caption), row, 0, Qt::AlignTop);
    rows_->addWidget(Make<TextLabel>(valueName, ToQt(value)), row, 1);
}

void PropertyPage::AddRule() {
    rows_->addWidget(NewRule(), rows_->rowCount(), 0, 1, 2);
}

} // namespace partiscope
