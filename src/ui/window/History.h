#pragma once

#include "disk/PartitionTable.h"
#include "fs/FolderPath.h"

#include <functional>

namespace partiscope {

/// What the right pane shows.
enum class View { Drives, Folder, SearchResults };

struct Address {
    View Kind = View::Drives;
    /// These two count only for a folder.
    int Partition = NoPartition;
    FolderPath Path;

    bool operator==(const Address&) const = default;
};

/// The addresses behind the Back and Forward buttons.
class History {
public:
    /// Drops what Forward would have reached. Ignored during `Go`.
    void AddHistory(const Address& address);
    /// Moves by `delta` entries, if there are that many, and has `show` display the address.
    void Go(int delta, const std::function<void(const Address&)>& show);
    /// Null when there is no entry that far from the present one.
    const Address* Peek(int delta) const;

    void Renumber(const Renumbering& newIndexOf);

private:
    std::vector<Address> entries_;
    int current_ = -1;
    bool recording_ = true;
};

} // namespace partiscope
