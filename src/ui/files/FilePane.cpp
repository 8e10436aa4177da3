/*
 * Shows one file list either as a report or as icons and turns keys, clicks and drags into calls
 * of the pane's callbacks. Both views share one model and one selection, so a change of style
 * keeps the selected rows and the focus. The event filter sees input before the views do, and
 * returning true keeps it from them. The press_ state links a mouse press to the moves and the
 * release that follow it.
 */
#include "ui/files/FilePane.h"

#include "ui/common/Controls.h"
#include "ui/common/Messages.h"
#include "ui/common/QtText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace partiscope {

FilePane::FilePane(ViewSettings& settings, ShellFileTypes& types)
    : settings_(settings), model_(new FileListModel(types)), selection_(new QItemSelectionModel(model_, model_)),
      report_(Make<QTreeView>("FileReport")), icons_(Make<FileIconView>("FileIcons")) {
    setObjectName("ListViewFiles");
    model_->setParent(this);
    AddView(report_);
    AddView(icons_);
    BuildEmptyNotice();

    report_->setRootIsDecorated(false);
    report_->setUniformRowHeights(true);
    report_->setAllColumnsShowFocus(true);
    report_->setIconSize({16, 16});
    QHeaderView* header = report_->header();
    // With the list's own selection the header would look at every row each time it is painted.
    header->setSelectionModel(new QItemSelectionModel(model_, header));
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, [this](int position) {
        const BusyCursor busy;
        model_->SortByClick(position);
        // Sorting resets the model, which clears the selection without a selectionChanged signal,
        // so the pane reports the change itself.
        OnSelectionChanged();
    });
    connect(header, &QWidget::customContextMenuRequested, this,
            [=, this](QPoint point) { ShowColumnsMenu(header->mapToGlobal(point)); });
    connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    // Typing searches the focused cell's column, and the other styles have no other.
    connect(selection_, &QItemSelectionModel::currentColumnChanged, this, [this](const QModelIndex& cell) {
        // This emits the signal once more, now for column 0. That cell is already current then, so
        // the second call changes nothing. NoUpdate leaves the selected rows alone.
        selection_->setCurrentIndex(cell.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    });

    CreateFileColumns();
    SetViewStyle(vsIcon);
}

void FilePane::AddView(QAbstractItemView* view) {
    view->setModel(model_);
    // Must follow setModel, which gives the view a new selection model of its own.
    view->setSelectionModel(selection_);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFrameShape(NoFrame);
    view->setDragEnabled(true);
    // Keys arrive at the view itself but mouse events at its viewport, so both are watched.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(
        view, &QAbstractItemView::doubleClicked, this, [this] { OpenFocusedRow(); }, Qt::QueuedConnection);
    addWidget(view);
}

void FilePane::BuildEmptyNotice() {
    pnlNoFiles_ = Make<QWidget>("pnlNoFiles", this);
    lostFilesLink_ = NewLink("TBXLinkLostFound", "View Lost files (recommended)");
    SetBold(*lostFilesLink_);
    connect(lostFilesLink_, &QLabel::linkActivated, this, [this] { OnCommand(Command::ShowLostFiles); });

    auto* layout = new QVBoxLayout(pnlNoFiles_);
    // Lets the panel shrink and grow with its contents when the link is hidden or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel("There are no recoverable files in this folder"));
    layout->addWidget(lostFilesLink_);
    pnlNoFiles_->hide();
}

void FilePane::ShowEmptyNotice(bool shown, bool withLostFilesLink) {
    lostFilesLink_->setVisible(withLostFilesLink);
    pnlNoFiles_->setVisible(shown);
}

QAbstractItemView& FilePane::View() const {
    if (viewStyle_ == vsReport)
        return *report_;
    return *icons_;
}

void FilePane::SetViewStyle(TViewStyle style) {
    viewStyle_ = style;
    if (style != vsReport)
        icons_->SetViewStyle(style);
    setCurrentWidget(&View());
    setFocusProxy(&View());
    // The notice is no page of the stack and has to be placed by hand. With a header 24 high it
    // sits at y 27 in the report, otherwise at 3.
    pnlNoFiles_->move(3, 3 + (style == vsReport ? report_->header()->sizeHint().height() : 0));
    // Switching pages raises the new page, which would cover the notice.
    pnlNoFiles_->raise();
    FitNameColumn();
}

// Rebuilding resets the model, so widths return to their start values and the selection is lost
// without a signal. That is why the change is reported at the end.
void FilePane::CreateFileColumns() {
    model_->CreateFileColumns(settings_.ShowColumn);
    for (int position = 0; position < model_->columnCount({}); ++position)
        report_->setColumnWidth(position, model_->StartWidth(position, fontMetrics()));
    FitNameColumn();
    OnSelectionChanged();
}

// Gives the first column the width that the others leave. In a pane 800 wide with 460 taken by the
// others it gets 312. At a pane width of 600 only 112 would remain, so its start width applies and
// the report scrolls. The column's present width cancels out, so repeated calls give the same
// result.
void FilePane::FitNameColumn() {
    const int others = report_->header()->length() - report_->columnWidth(0);
    report_->setColumnWidth(0, std::max(model_->StartWidth(0, fontMetrics()), width() - others - 28));
}

void FilePane::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    FitNameColumn();
}

void FilePane::ShowColumnsMenu(QPoint globalPosition) {
    QMenu menu(this);
    menu.setObjectName("miColumns");
    for (const FileColumn column : {fcName, fcType, fcSize, fcCreated, fcModified, fcFileId, fcParentId}) {
        QAction* item = menu.addAction(PlainCaption(LngText(Msg::Show) + ' ' + ColumnCaption(column)), [=, this] {
            // The name cannot be switched off here. Its check mark needs no repair, as the menu is
            // built anew from the settings each time.
            if (column == fcName)
                return;
            settings_.ShowColumn[column] = !settings_.ShowColumn[column];
            CreateFileColumns();
        });
        item->setCheckable(true);
        item->setChecked(settings_.ShowColumn[column]);
    }
    menu.exec(globalPosition);
}

// Ranges come in the order of selection, so ranges 7 to 8 and 2 to 3 have to be sorted into 2, 3,
// 7, 8. Only ranges that begin at column 0 count, which keeps a row split over several ranges from
// appearing twice.
std::vector<int> FilePane::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection_->selection()) {
        for (int row = range.top(); row <= range.bottom() && range.left() == 0; ++row)
            rows.push_back(row);
    }
    std::ranges::sort(rows);
    return rows;
}

// Prefers the focused row, but only if it is selected. With the focus on row 5 and rows 2 and 9
// selected the result is 2, and without a selection it is -1.
int FilePane::ItemIndex() const {
    if (selection_->isSelected(selection_->currentIndex()))
        return selection_->currentIndex().row();
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

// A row outside the list, such as -1, is ignored. Without `select` only the focus moves.
void FilePane::FocusRow(int row, bool select) {
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid())
        return;
    selection_->setCurrentIndex(index, select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                              : QItemSelectionModel::NoUpdate);
    View().scrollTo(index);
}

void FilePane::SelectAll() {
    // One range over all columns covers the whole list without a range for each row. In an empty
    // list both corners are invalid, so nothing gets selected.
    const QModelIndex last = model_->index(FileList().Count() - 1, model_->columnCount({}) - 1);
    selection_->select(QItemSelection(model_->index(0, 0), last), QItemSelectionModel::ClearAndSelect);
}

void FilePane::OpenFocusedRow() {
    // Enter can come while a row has the focus without being selected, so that row is selected
    // first. With no focused row the call does nothing, and the check below then fails.
    if (!HasSelection())
        FocusRow(selection_->currentIndex().row(), true);
    // A copy, since opening replaces the list.
    if (HasSelection())
        OnOpen(TFsFindData(FileList().Items(ItemIndex())));
}

bool FilePane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        return ListViewFilesKeyDown(dynamic_cast<const QKeyEvent&>(*event));
    if (const auto* request = dynamic_cast<const QContextMenuEvent*>(event)) {
        // The right button can also start a drag, so its menu waits for the release.
        if (request->reason() != QContextMenuEvent::Mouse)
            OnContextMenu(request->globalPos());
        return true;
    }
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    // Lets mouse events pass that are not for the viewport of the view now shown.
    if (mouse == nullptr || watched != View().viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: return ListViewFilesMouseMove(*mouse);
    case QEvent::MouseButtonRelease: return ListViewFilesMouseUp(*mouse);
    // Presses and double clicks both end up here.
    default: return ListViewFilesMouseDown(*mouse);
    }
}

// Keys that return false go on to the view, which uses them for moving about and for searching by
// typing.
bool FilePane::ListViewFilesKeyDown(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace)
        OnCommand(Command::LevelUp);
    else if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    else if (key.modifiers().testFlag(Qt::AltModifier))
        OnCommand(Command::FileProperties);
    else
        OpenFocusedRow();
    return true;
}

bool FilePane::ListViewFilesMouseDown(const QMouseEvent& mouse) {
    press_ = View().indexAt(mouse.pos()).isValid() ? Press::OnRow : Press::BesideRows;
    dragStartPoint_ = mouse.pos();
    // The report would open a row for a double click of any button.
    return mouse.type() == QEvent::MouseButtonDblClick && mouse.button() != Qt::LeftButton;
}

bool FilePane::ListViewFilesMouseMove(const QMouseEvent& mouse) {
    constexpr int DragDistance = 10;
    // A press beside the rows is left to the view, which draws its selection rectangle from it.
    if (press_ == Press::BesideRows || mouse.buttons() == Qt::NoButton)
        return false;
    const QPoint moved = mouse.pos() - dragStartPoint_;
    const bool oneButton = mouse.buttons() == Qt::LeftButton || mouse.buttons() == Qt::RightButton;
    if (press_ == Press::OnRow && oneButton && mouse.modifiers() == Qt::NoModifier &&
        std::max(std::abs(moved.x()), std::abs(moved.y())) >= DragDistance) {
        // Set before the call, so that moves arriving while the drag runs cannot start another.
        press_ = Press::Dragged;
        OnDragStart(mouse);
    }
    // The view would start a drag of its own.
    return true;
}

bool FilePane::ListViewFilesMouseUp(const QMouseEvent& mouse) {
    // Later, because the view settles its selection on this release.
    if (press_ != Press::Dragged && mouse.button() == Qt::RightButton)
        QMetaObject::invokeMethod(
            this, [this, place = mouse.globalPosition().toPoint()] { OnContextMenu(place); }, Qt::QueuedConnection);
    // The release that ends a drag is kept from the view, which could take it for a click and
    // change the selection.
    return press_ == Press::Dragged;
}

} // namespace partiscope
