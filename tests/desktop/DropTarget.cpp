// drop-target FOLDER: a window that takes dropped files. At the moment of each drop it compares them with their
// namesakes in FOLDER, and prints "whole" or "spoilt". It prints "entered" when a drag comes in.

#include "support/HostFiles.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <iostream>

namespace {

namespace fs = std::filesystem;

/// Of the files at or below a path. Unlike their contents, these can be had before a late writer catches up.
std::uintmax_t BytesAt(const fs::path& path) {
    std::error_code ignored;
    std::uintmax_t bytes = fs::is_regular_file(path) ? fs::file_size(path) : 0;
    for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    return bytes;
}

bool SameContent(const fs::path& a, const fs::path& b) {
    using namespace partiscope;
    return fs::is_directory(a) ? ReadTree(a) == ReadTree(b) : ReadText(a) == ReadText(b);
}

class DropTarget final : public QWidget {
public:
    explicit DropTarget(fs::path originals) : originals_(std::move(originals)) {
        setWindowTitle("Drop target");
        setAcceptDrops(true);
        resize(180, 180);
    }

protected:
    /// Like a file manager, it fetches the list while the pointer hovers.
    void dragEnterEvent(QDragEnterEvent* event) override {
        offered_.clear();
        for (const QUrl& url : event->mimeData()->urls())
            offered_.emplace_back(url.toLocalFile().toStdString());
        event->setAccepted(!offered_.empty());
        std::cout << "entered" << std::endl;
    }

    void dropEvent(QDropEvent* event) override {
        const auto all = [&](const auto& same) {
            return std::ranges::all_of(offered_,
                                       [&](const fs::path& copy) { return same(copy, originals_ / copy.filename()); });
        };
        const bool whole =
            all([](const fs::path& a, const fs::path& b) { return BytesAt(a) == BytesAt(b); }) && all(SameContent);
        std::cout << (whole ? "whole" : "spoilt") << std::endl;
        event->accept();
    }

private:
    fs::path originals_;
    std::vector<fs::path> offered_;
};

} // namespace

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    DropTarget target(QApplication::arguments().value(1).toStdString());
    target.show();
    return QApplication::exec();
}
