/*
 * Turns a selection summary into the side bar's groups: the task group lasts and is refilled,
 * while the details group is replaced on each Show.
 */
#include "ui/sidebar/TaskPane.h"

#include "ui/common/Artwork.h"
#include "ui/common/QtText.h"

#include <cmath>

namespace partiscope {

TaskPane::TaskPane() : tasksGroup_(Add(ToQt(Msg::Tasks))) {
    setObjectName("SideBar");
    // Gives 230 pixels up to 96 dpi and 345 at 144 dpi.
    setFixedWidth(230 * std::max(96, logicalDpiY()) / 96);
    if (depth() > 8)
        SetSkin(Drawing("side-bar-skin.svg", std::ceil(devicePixelRatio())));
}

void TaskPane::Show(const SelectionSummary& summary) {
    tasksGroup_->Clear();
    for (const SelectionSummary::Task& task : summary.Tasks)
        tasksGroup_->AddMenuItem(ToQt(task.Caption), ToQt(task.Hint), task.Id, Artwork(task.Image));

    // The member is nulled here because a summary without details creates no new group.
    Remove(std::exchange(detailsGroup_, nullptr));
    if (!summary.Details.empty()) {
        detailsGroup_ = Add(ToQt(Msg::Details));
        // The skin is light even on a dark desktop.
        const QColor color = depth() > 8 ? QColor(Qt::black) : palette().color(QPalette::ButtonText);
        for (const std::string& line : summary.Details)
            detailsGroup_->AddLine(ToQt(line), color, detailsGroup_->Items().empty(), true);
    }
    UpdateLayout();
}

} // namespace partiscope
