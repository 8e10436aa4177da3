#include "ui/drives/DrivePage.h"

#include "ui/common/Controls.h"
#include "ui/common/QtText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace partiscope {

TListViewPart::TListViewPart() {
    setObjectName("ListViewPart");
    setFrameShape(NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setBackgroundRole(QPalette::Base);

    auto* captions = new QStandardItemModel(this);
    captions->setHorizontalHeaderLabels(
        {ToQt(Msg::DiskColumn), ToQt(Msg::FileSystemColumn), ToQt(Msg::DriveSizeColumn)});
    header_->setModel(captions);
    header_->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    captions->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->resizeSection(
        1, std::max({100, header_->sectionSizeHint(1), fontMetrics().horizontalAdvance("  Hidden FAT 16 (<32)")}));
    header_->resizeSection(
        2, std::max({90, header_->sectionSizeHint(2), fontMetrics().horizontalAdvance("  10000.00 Gb")}));
    header_->setFixedHeight(header_->sizeHint().height());
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        for (const TDriveGroup& group : groups_)
            group.List->FitHeight();
    });

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins({});
    stack->setSpacing(2);
    stack->addWidget(header_);
    setWidget(content);
    for (const Msg caption :
         {Msg::CommonFolders, Msg::HardDisks, Msg::RemovableDrives, Msg::PhysicalDrives, Msg::DiskImages})
        AddGroup(caption);
    stack->addStretch();
    SetViewStyle(vsIcon);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*before*/, QWidget* now) { FocusMoved(now); });
}

/// The focus moves once more while the lists are being destroyed.
TListViewPart::~TListViewPart() {
    qApp->disconnect(this);
}

void TListViewPart::AddGroup(Msg caption) {
    auto* label = new QLabel("   " + ToQt(caption));
    label->setTextFormat(Qt::PlainText);
    SetBold(*label);
    auto* rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setMaximumWidth(320);
    rule->setStyleSheet("background: qlineargradient(x2: 1, stop: 0 #4a86d8, stop: 1 palette(base))");
    auto* list = new DriveGroupList(*header_);
    list->installEventFilter(this);

    const int index = static_cast<int>(groups_.size());
    connect(list, &QListWidget::itemSelectionChanged, this, [=, this] {
        if (!list->selectedItems().empty())
            Activate(index);
        Announce();
    });
    connect(
        list, &QListWidget::doubleClicked, this, [this] { Run(Command::OpenDrive); }, Qt::QueuedConnection);
    list->viewport()->installEventFilter(this);

    auto* panel = new QWidget;
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(4);
    for (QWidget* part : std::initializer_list<QWidget*>{label, rule, list})
        layout->addWidget(part);
    widget()->layout()->addWidget(panel);
    panel->hide();
    groups_.push_back({panel, list, {}});
}

void TListViewPart::SetRows(const std::vector<DriveRow>& rows) {
    const TGroupItemCode saved = GetSelectedCode();
    SelectItem({});
    for (TDriveGroup& group : groups_) {
        group.Rows.clear();
        group.List->clear();
    }
    for (const DriveRow& row : rows) {
        groups_[row.Group].Rows.push_back(row);
        groups_[row.Group].List->AddRow(row);
    }
    for (const TDriveGroup& group : groups_) {
        group.Panel->setVisible(!group.Rows.empty());
        group.List->FitHeight();
    }
    SelectItem(saved);
}

const DriveRow* TListViewPart::GetItem(TGroupItemCode code) const {
    const auto group = static_cast<std::size_t>(code.Group);
    const auto row = static_cast<std::size_t>(code.Row);
    return group < groups_.size() && row < groups_[group].Rows.size() ? &groups_[group].Rows[row] : nullptr;
}

void TListViewPart::SetViewStyle(TViewStyle style) {
    viewStyle_ = style;
    header_->setVisible(style == vsReport);
    for (const TDriveGroup& group : groups_)
        group.List->SetViewStyle(style);
    FitHeader();
}

void TListViewPart::FitHeader() {
    header_->resizeSection(0, std::max(68, width() - header_->sectionSize(1) - header_->sectionSize(2) - 20));
}

void TListViewPart::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    FitHeader();
}

TGroupItemCode TListViewPart::GetSelectedCode() const {
    const QModelIndexList rows =
        activeGroup_ >= 0 ? groups_[activeGroup_].List->selectionModel()->selectedRows() : QModelIndexList();
    return rows.empty() ? TGroupItemCode() : TGroupItemCode{activeGroup_, rows.front().row()};
}

void TListViewPart::SelectItem(TGroupItemCode code) {
    if (GetItem(code) == nullptr) {
        for (const TDriveGroup& group : groups_)
            group.List->clearSelection();
        return;
    }
    DriveGroupList& list = *groups_[code.Group].List;
    list.setCurrentRow(code.Row, QItemSelectionModel::ClearAndSelect);
    if (isVisible())
        list.setFocus();
    Activate(code.Group);
    const QPoint row = list.mapTo(widget(), list.visualItemRect(list.currentItem()).center());
    ensureVisible(0, row.y());
    Announce();
}

void TListViewPart::SelectDrive(DriveRef drive) {
    TGroupItemCode code;
    for (int group = 0; group < std::ssize(groups_); ++group) {
        const std::vector<DriveRow>& rows = groups_[group].Rows;
        if (const auto found = std::ranges::find(rows, drive, &DriveRow::Drive); found != rows.end())
            code = {group, static_cast<int>(found - rows.begin())};
    }
    SelectItem(code);
}

void TListViewPart::SelectFirstDrive() {
    auto group = groups_.begin() + GroupHardDisks;
    // With images alone the keys should still have somewhere to start.
    if (GetSelectedCode() == TGroupItemCode())
        group = std::find_if(group, groups_.end(), [](const TDriveGroup& each) { return !each.Rows.empty(); });
    if (!isVisible() || group == groups_.end() || group->Rows.empty())
        return;
    // The arrow keys go on from the selected row.
    if (group->List->selectedItems().empty())
        group->List->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    group->List->setFocus();
    FocusMoved(group->List);
}

void TListViewPart::FocusMoved(const QWidget* focused) {
    if (focused == nullptr || focused->window() != window() || qobject_cast<const QMenuBar*>(focused) != nullptr)
        return;
    const auto group = std::ranges::find(groups_, focused, &TDriveGroup::List);
    Activate(group != groups_.end() ? static_cast<int>(group - groups_.begin()) : -1);
    Announce();
}

/// A selection that does not count is not shown either.
void TListViewPart::Activate(int group) {
    activeGroup_ = group;
    for (int other = 0; other < std::ssize(groups_); ++other) {
        if (other != group)
            groups_[other].List->clearSelection();
    }
}

void TListViewPart::Announce() {
    if (std::exchange(announced_, GetSelectedCode()) != GetSelectedCode())
        OnSelectItem();
}

void TListViewPart::Run(Command command) {
    lastCode_ = GetSelectedCode();
    OnCommand(command);
}

bool TListViewPart::eventFilter(QObject* watched, QEvent* event) {
    for (const TDriveGroup& group : groups_) {
        if (watched == group.List && event->type() == QEvent::KeyPress)
            return ListKeyDown(dynamic_cast<const QKeyEvent&>(*event));
        if (watched->parent() == group.List && event->type() == QEvent::MouseButtonPress &&
            group.List->itemAt(dynamic_cast<const QMouseEvent&>(*event).pos()) == nullptr)
            SelectItem({});
    }
    return QScrollArea::eventFilter(watched, event);
}

bool TListViewPart::ListKeyDown(const QKeyEvent& key) {
    lastCode_ = GetSelectedCode();
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return Hop(key.key());
    Run(key.modifiers().testFlag(Qt::AltModifier) ? Command::DriveProperties : Command::OpenDrive);
    return true;
}

/// An arrow key that cannot move within the list goes on into the neighbouring group.
bool TListViewPart::Hop(int key) {
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    if ((!back && key != Qt::Key_Right && key != Qt::Key_Down) || activeGroup_ < 0)
        return false;
    DriveGroupList& list = *groups_[activeGroup_].List;
    TGroupItemCode target{activeGroup_, lastCode_.Row < 0 ? std::max(0, list.currentRow()) : list.RowReachedBy(key)};
    if (target == lastCode_) {
        target.Group += back ? -1 : 1;
        target.Row = back && target.Group >= 0 ? static_cast<int>(groups_[target.Group].Rows.size()) - 1 : 0;
    }
    if (GetItem(target) != nullptr)
        SelectItem(target);
    return true;
}

void TListViewPart::mousePressEvent(QMouseEvent* /*event*/) {
    SelectItem({});
}

void TListViewPart::contextMenuEvent(QContextMenuEvent* event) {
    OnContextMenu(event->globalPos());
}

} // namespace partiscope
