/*
 * Keeps visited addresses in a list with a current position, so Back and Forward move the position
 * and leave the entries alone.
 */
#include "ui/window/History.h"

#include <QScopedValueRollback>

namespace partiscope {

void History::AddHistory(const Address& address) {
    if (!recording_)
        return;
    // With A, B, C and one step back, `current_` is 1. Adding D erases C and gives A, B, D; adding
    // B again gives just A, B.
    entries_.erase(entries_.begin() + (current_ + 1), entries_.end());
    if (entries_.empty() || entries_.back() != address) {
        entries_.push_back(address);
        ++current_;
    }
}

void History::Go(int delta, const std::function<void(const Address&)>& show) {
    if (delta == 0 || Peek(delta) == nullptr)
        return;
    current_ += delta;
    const QScopedValueRollback silent(recording_, false);
    show(entries_[current_]);
}

const Address* History::Peek(int delta) const {
    const int index = current_ + delta;
    return index >= 0 && index < std::ssize(entries_) ? &entries_[index] : nullptr;
}

void History::Renumber(const Renumbering& newIndexOf) {
    for (Address& entry : entries_)
        entry.Partition = newIndexOf(entry.Partition);
}

} // namespace partiscope
