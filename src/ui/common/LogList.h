#pragma once

#include "foundation/Report.h"
#include "host/Files.h"

#include <vector>

namespace partiscope {

struct LogLine {
    std::string Text;
    TReportLevel Level;
};

using LogList = std::vector<LogLine>;

/// Writes every line, the debug lines too, without its level.
std::error_code SaveLog(const LogList& log, host::Files& files, const std::filesystem::path& path);

} // namespace partiscope
