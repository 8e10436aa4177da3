/*
 * Shows the status text, the latest report and a job's progress in one bar, and keeps the log of
 * reports. AddLogMessage stores a report and passes it to DrawStatusMessage, which the filter note
 * uses too. The message area and the progress bar take turns in the same place: SetProgress brings
 * in the bar, EndProgress the area.
 */
#include "ui/window/StatusDisplay.h"

#include "ui/common/Artwork.h"
#include "ui/common/QtText.h"

#include <QEvent>
#include <QHBoxLayout>

namespace partiscope {
namespace {

constexpr int PanelWidth = 300;
constexpr int IconSize = 16;

} // namespace

StatusDisplay::StatusDisplay(const ViewSettings& settings, host::Desktop& desktop)
    : settings_(settings), desktop_(desktop) {
    setObjectName("StatusBar");
    icon_->setFixedSize(IconSize, IconSize);
    auto* message = new QHBoxLayout(messageArea_);
    message->setContentsMargins(2, 0, 0, 0);
    message->setSpacing(4);
    message->addWidget(icon_);
    message->addWidget(message_, 1);
    messageArea_->setMinimumWidth(PanelWidth);
    messageArea_->installEventFilter(this);
    progressBar_->setFixedSize(PanelWidth, std::max(IconSize, fontMetrics().height()));

    // Permanent widgets are not covered by the temporary messages of QStatusBar.
    addPermanentWidget(text_, 1);
    addPermanentWidget(messageArea_);
    addPermanentWidget(progressBar_);
    progressBar_->hide();
}

void StatusDisplay::AddLogMessage(const std::string& text, TReportLevel level) {
    if (settings_.BeepOnErrors && level != rlDebug)
        desktop_.Beep();
    // Debug lines are logged even when the setting keeps them off the bar.
    logList_.push_back({text, level});
    if (level != rlDebug || settings_.ShowDebugMsg)
        DrawStatusMessage(LevelIcon(level), text);
}

void StatusDisplay::DrawStatusMessage(const QIcon& icon, std::string_view text) {
    // Whatever is drawn replaces the note, so ClearFilterNote cannot wipe a later report.
    showsFilterNote_ = false;
    // An empty text takes the icon away too, which is how the area is cleared.
    icon_->setPixmap(text.empty() ? QPixmap() : icon.pixmap(IconSize, IconSize));
    message_->Show(ToQt(text));
    LayoutStatusBar();
}

void StatusDisplay::SetStatusText(std::string_view text) {
    text_->Show(' ' + ToQt(text));
    LayoutStatusBar();
}

void StatusDisplay::ShowFilterNote() {
    if (settings_.FilterFilesWithFilemask.empty())
        return;
    DrawStatusMessage(Artwork("properties"), "Filter applied: " + settings_.FilterFilesWithFilemask);
    // Set after drawing, because DrawStatusMessage resets it.
    showsFilterNote_ = true;
}

void StatusDisplay::ClearFilterNote() {
    if (showsFilterNote_)
        DrawStatusMessage({}, {});
}

void StatusDisplay::SetProgress(int percent, std::string_view text) {
    // Reports that arrive meanwhile are still drawn into the hidden area and appear at
    // EndProgress.
    messageArea_->hide();
    progressBar_->setValue(percent);
    progressBar_->show();
    SetStatusText(text);
}

void StatusDisplay::EndProgress() {
    progressBar_->hide();
    messageArea_->show();
}

/// A long report takes the room that the status text does not need.
void StatusDisplay::LayoutStatusBar() {
    constexpr int Frames = 40;
    // At a width of 1000, a status text of 200 leaves 760 for the report; one of 700 would leave
    // 260, so half the width, 500, is used.
    const int room = std::max(width() / 2, width() - text_->sizeHint().width() - Frames);
    messageArea_->setMaximumWidth(std::max(PanelWidth, room));
}

void StatusDisplay::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    LayoutStatusBar();
}

bool StatusDisplay::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        OnOpenLog();
    // Press and release both stop here, so neither reaches the message area itself.
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
}

void StatusDisplay::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    OnOpenLog();
}

} // namespace partiscope
