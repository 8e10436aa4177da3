#pragma once

#include <QDrag>

#include <filesystem>
#include <functional>

namespace partiscope {

/// Drags files that do not exist yet: they are made when they are dropped, before the target is told of the drop.
class TDropFileSource : public QObject {
public:
    TDropFileSource(std::vector<std::filesystem::path> files, std::function<void()> onDrop);

    /// Returns when the drag is over.
    void RunDrag(QWidget& source, const QIcon& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Offer;

    void Drop();

    std::vector<std::filesystem::path> files_;
    /// Empty once it has run.
    std::function<void()> onDrop_;
    bool targetAccepts_ = false;
};

} // namespace partiscope
