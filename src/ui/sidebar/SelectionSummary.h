#pragma once

#include "ui/common/Command.h"

#include <string>
#include <vector>

namespace partiscope {

/// What the side bar and the status bar say about the selected drive or files.
struct SelectionSummary {
    struct Task {
        std::string Caption;
        std::string Hint;
        Command Id;
        const char* Image = "task";
    };

    std::string Status;
    std::vector<Task> Tasks;
    /// The first line is bold. Without lines there is no Details group.
    std::vector<std::string> Details;
};

} // namespace partiscope
