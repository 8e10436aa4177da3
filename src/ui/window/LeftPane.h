#pragma once

#include "ui/search/SearchPanel.h"

#include <QSplitter>

namespace partiscope {

/// Puts the side bar, the folder tree or the search panel, or none of them, to the left of the window's content.
class LeftPane : public QWidget {
public:
    enum class Mode { Hidden, SideBar, FolderTree, Search };

    LeftPane(QWidget* sideBar, QWidget* tree, QWidget* content);

    Mode CurrentMode() const { return mode_; }
    /// Any other mode destroys the search panel.
    void SetMode(Mode mode);
    void ShowSearchPanel(TfmSearch* panel);
    /// Null unless the panel is shown.
    TfmSearch* SearchPanel() const { return searchPanel_; }

    /// Of the tree and the search panel, also while they are hidden.
    int PaneWidth() const { return paneWidth_; }
    void SetPaneWidth(int width) { paneWidth_ = width; }

    std::function<void()> OnCloseTree;

private:
    QWidget* NewTreePanel(QWidget* tree);

    Mode mode_ = Mode::Hidden;
    int paneWidth_ = 0;
    QWidget* sideBar_;
    QSplitter* splitter_ = Make<QSplitter>("SplitterV");
    QWidget* pnlLeft_ = Make<QWidget>("pnlLeft");
    QWidget* treePanel_;
    TfmSearch* searchPanel_ = nullptr;
};

} // namespace partiscope
