#pragma once

#include "ui/common/LogList.h"

#include <QDialog>

namespace partiscope {

class TfmLog : public QDialog {
public:
    /// `save` writes the log to a file.
    TfmLog(QWidget* owner, LogList& log, bool showDebugLines,
           const std::function<std::error_code(const std::filesystem::path&)>& save);
};

} // namespace partiscope
