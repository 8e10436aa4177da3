/*
 * Shares the space left of the content between a side bar, which stands outside the splitter, and
 * a panel inside it that holds either the tree or the search panel. SetMode alone decides what is
 * visible, and gives the splitter back the width that the user last chose.
 */
#include "ui/window/LeftPane.h"

#include <QToolButton>

namespace partiscope {

LeftPane::LeftPane(QWidget* sideBar, QWidget* tree, QWidget* content)
    : sideBar_(sideBar), treePanel_(NewTreePanel(tree)) {
    auto* pane = new QVBoxLayout(pnlLeft_);
    pane->setContentsMargins({});
    pane->addWidget(treePanel_);

    splitter_->addWidget(pnlLeft_);
    splitter_->addWidget(content);
    splitter_->setStretchFactor(1, 1);
    splitter_->setHandleWidth(4);
    splitter_->setChildrenCollapsible(false);
    // Follows the user's dragging only, as setSizes does not emit this signal. The width thus
    // survives while the panel is hidden.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { paneWidth_ = pnlLeft_->width(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(sideBar_);
    layout->addWidget(splitter_);
}

QWidget* LeftPane::NewTreePanel(QWidget* tree) {
    auto* close = Make<QToolButton>("TBXItemClose");
    close->setText("X");
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, [this] { OnCloseTree(); });

    auto* panel = new QWidget;
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(new QLabel(" Folders"), 0, 0);
    layout->addWidget(close, 0, 1);
    layout->addWidget(tree, 1, 0, 1, 2);
    return panel;
}

void LeftPane::SetMode(Mode mode) {
    mode_ = mode;
    if (mode != Mode::Search && searchPanel_ != nullptr) {
        // Later, because its own Cancel button may be what asks for this.
        searchPanel_->hide();
        // The pointer is cleared at once, so SearchPanel() answers null before the panel is really
        // deleted.
        std::exchange(searchPanel_, nullptr)->deleteLater();
    }
    sideBar_->setVisible(mode == Mode::SideBar);
    treePanel_->setVisible(mode == Mode::FolderTree);
    pnlLeft_->setVisible(mode == Mode::FolderTree || mode == Mode::Search);
    // Needed before the sizes are set, so that the splitter's width already allows for a side bar
    // just shown or hidden.
    layout()->activate();
    // A splitter 1000 wide with a pane of 200 and the handle of 4 leaves 796 for the content,
    // which gets at least 1.
    splitter_->setSizes({paneWidth_, std::max(1, splitter_->width() - paneWidth_ - splitter_->handleWidth())});
}

void LeftPane::ShowSearchPanel(TfmSearch* panel) {
    searchPanel_ = panel;
    pnlLeft_->layout()->addWidget(panel);
    SetMode(Mode::Search);
}

} // namespace partiscope
