/*
 * Joins all the lines of a log into one text and writes it over the target file in a single call.
 */
#include "ui/common/LogList.h"

#include "foundation/ByteView.h"

namespace partiscope {

std::error_code SaveLog(const LogList& log, host::Files& files, const std::filesystem::path& path) {
    const auto file = files.ReplaceFile(path);
    if (!file)
        return file.Error();
    Bytes text;
    for (const LogLine& line : log) {
        text.insert(text.end(), line.Text.begin(), line.Text.end());
        text.push_back('\n');
    }
    const auto error = (*file)->Write(text);
    // A failed write returns at once; otherwise the result of closing decides.
    return error ? error : (*file)->Close();
}

} // namespace partiscope
