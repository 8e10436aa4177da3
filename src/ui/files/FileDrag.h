#pragma once

#include "host/Desktop.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QSocketNotifier>

namespace partiscope {

/// Drags files that do not exist yet. The button's release only chooses the target, which hears of the drop when the
/// caller has made the files. It must outlive the drop, since the target may ask for the list only then.
class TDropFileSource : public QObject {
public:
    explicit TDropFileSource(std::unique_ptr<host::FileOffer> offer);

    /// Whether the windowing system lets a program follow the pointer and put off a drop.
    static bool IsPossible();

    /// Follows the pointer from `start` on. True when the button is released over a target that would take the files.
    bool RunDrag(const QMouseEvent& start);
    /// False when that target does not take them any more.
    bool Drop() { return offer_->Drop(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(const QMouseEvent& pointer);
    void ShowAnswer();

    std::unique_ptr<host::FileOffer> offer_;
    QSocketNotifier requests_;
    QEventLoop loop_;
    bool released_ = false;
};

} // namespace partiscope
