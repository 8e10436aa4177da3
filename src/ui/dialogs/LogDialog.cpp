/*
 * Shows the log in a table and lets the user save or clear it. A model reads texts from the
 * caller's list on demand, through an index of the lines to show, and the view asks it only for
 * the cells it needs. The list is shared rather than copied, so it must outlive the dialog, and
 * clearing empties it for the caller too.
 */
#include "ui/dialogs/LogDialog.h"

#include "foundation/FileTime.h"
#include "foundation/Format.h"
#include "host/System.h"
#include "ui/common/Artwork.h"
#include "ui/common/Controls.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace partiscope {
namespace {

/// A failing disk can leave a line for each of a million sectors, so the rows are not built ahead.
class LogModel final : public QAbstractTableModel {
public:
    LogModel(QObject* parent, LogList& log, bool showDebugLines) : QAbstractTableModel(parent), log_(log) {
        for (std::size_t line = 0; line < log.size(); ++line) {
            if ((showDebugLines || log[line].Level != rlDebug) && !log[line].Text.empty())
                lines_.push_back(line);
        }
    }

    // Debug lines that were not on show are removed too. Both lists must be emptied between the
    // two reset calls, so that the view never asks for a row whose line is gone.
    void Clear() {
        beginResetModel();
        log_.clear();
        lines_.clear();
        endResetModel();
    }

    int rowCount(const QModelIndex& /*parent*/) const override { return static_cast<int>(lines_.size()); }
    int columnCount(const QModelIndex& /*parent*/) const override { return 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        // lines_ holds positions in log_, so the list must not be shortened by other code while
        // the dialog is open.
        const LogLine& line = log_[lines_[index.row()]];
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? now_ : ToQt(line.Text).replace("\n\r", " ");
        return role == Qt::DecorationRole && index.column() == 0 ? LevelIcon(line.Level) : QVariant();
    }

    QVariant headerData(int section, Qt::Orientation /*orientation*/, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return section == 0 ? "Date/Time" : "Message Text";
    }

private:
    LogList& log_;
    std::vector<std::size_t> lines_;
    /// Lines carry no time of their own.
    QString now_ =
        ToQt(FileTimeToDateText(ToFileTime(std::chrono::floor<FileTimeTicks>(std::chrono::system_clock::now())))) +
        ' ' + QTime::currentTime().toString();
};

QTableView* NewLogView(LogModel* model) {
    auto* view = Make<QTableView>("LogView");
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setTabKeyNavigation(false);
    view->setWordWrap(false);
    view->setIconSize({16, 16});
    view->verticalHeader()->hide();
    // One fixed height for all rows spares the view from measuring each of them.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView* header = view->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    view->resizeColumnsToContents();
    // The width is at least 140: a measured 96 becomes 140, while 180 stays. The message column
    // takes what is left.
    view->setColumnWidth(0, std::max(140, view->columnWidth(0)));
    header->setStretchLastSection(true);
    return view;
}

} // namespace

TfmLog::TfmLog(QWidget* owner, LogList& log, bool showDebugLines,
               const std::function<std::error_code(const std::filesystem::path&)>& save)
    : QDialog(owner) {
    setObjectName("fmLog");
    setWindowTitle("Log");
    resize(656, 480);
    auto* model = new LogModel(this, log, showDebugLines);
    QTableView* view = NewLogView(model);

    auto* saveButton = Make<QPushButton>("Button1", "Save");
    auto* clearButton = Make<QPushButton>("Button3", "Clear");
    auto* closeButton = Make<QPushButton>("Button2", "Close");
    // The callback is captured by value because the reference parameter may be gone by the time of
    // a click.
    connect(saveButton, &QPushButton::clicked, this, [this, save] {
        const std::string file = QFileDialog::getSaveFileName(this, {}, QDir::homePath()).toStdString();
        // An empty name means the file dialog was cancelled. The default error code stands for
        // success, so nothing is saved and no message appears.
        if (const auto error = file.empty() ? std::error_code() : save(file))
            ShowError(this,
                      FormatText("%s: %s\n%s", ErrorText(ErrorCode::SaveFile), file, host::SystemErrorText(error)));
    });
    connect(clearButton, &QPushButton::clicked, model, &LogModel::Clear);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {saveButton, clearButton, closeButton})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addLayout(buttons);
    closeButton->setDefault(true);
    closeButton->setFocus();
    // The call is queued to run from the event loop, as the view has no final size yet while the
    // constructor runs.
    QMetaObject::invokeMethod(view, &QAbstractItemView::scrollToBottom, Qt::QueuedConnection);
}

} // namespace partiscope
