#pragma once

#include "disk/PartitionTable.h"
#include "fs/FindData.h"
#include "host/Desktop.h"

#include <set>

namespace partiscope {

/// Gives the deleted entries that the system's Recycle Bin still holds the best prognosis. A full bin is slow to read
/// and only deleted entries have a prognosis, so it is read when the first of them is met.
class RecycleBin {
public:
    RecycleBin(host::Desktop& desktop, const TPartitionTable& table) : desktop_(desktop), table_(table) {}

    /// Has the bin read anew when it is next needed.
    void Forget() { items_.reset(); }
    void Mark(TFsFindData& entry, int partition);

private:
    bool IsInRecycleBin(std::string_view folder, std::string_view name);

    host::Desktop& desktop_;
    const TPartitionTable& table_;
    std::optional<std::set<std::u32string>> items_;
};

} // namespace partiscope
