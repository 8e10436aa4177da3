#pragma once

#include "ui/sidebar/SelectionSummary.h"
#include "ui/sidebar/SideBar.h"

namespace partiscope {

/// The window's side bar: a group of tasks, and below it the details of the selection.
class TaskPane : public TExBar {
public:
    TaskPane();

    void Show(const SelectionSummary& summary);

private:
    TExGroup* tasksGroup_;
    TExGroup* detailsGroup_ = nullptr;
};

} // namespace partiscope
