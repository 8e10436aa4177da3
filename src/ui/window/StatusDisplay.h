#pragma once

#include "host/Desktop.h"
#include "ui/common/Controls.h"
#include "ui/common/LogList.h"
#include "ui/common/ViewSettings.h"

#include <QProgressBar>
#include <QStatusBar>

namespace partiscope {

/// The status bar: a text on the left, and on the right the latest report or a job's progress. It keeps the log.
class StatusDisplay : public QStatusBar {
public:
    StatusDisplay(const ViewSettings& settings, host::Desktop& desktop);

    LogList& Log() { return logList_; }
    void AddLogMessage(const std::string& text, TReportLevel level);
    void SetStatusText(std::string_view text);

    /// Says in the message area that a file mask is in force, if one is.
    void ShowFilterNote();
    void ClearFilterNote();

    /// The progress bar takes the place of the message until `EndProgress`.
    void SetProgress(int percent, std::string_view text);
    void EndProgress();

    std::function<void()> OnOpenLog;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawStatusMessage(const QIcon& icon, std::string_view text);
    void LayoutStatusBar();

    const ViewSettings& settings_;
    host::Desktop& desktop_;
    LogList logList_;
    bool showsFilterNote_ = false;

    ElidedLabel* text_ = Make<ElidedLabel>("StatusText", Qt::ElideMiddle);
    QWidget* messageArea_ = Make<QWidget>("StatusPaintPanel");
    QLabel* icon_ = new QLabel;
    ElidedLabel* message_ = Make<ElidedLabel>("StatusMessage", Qt::ElideRight);
    QProgressBar* progressBar_ = Make<QProgressBar>("ProgressBar");
};

} // namespace partiscope
