#pragma once

#include "disk/PartitionTable.h"
#include "fs/FindData.h"
#include "host/Desktop.h"

#include <map>

namespace partiscope {

/// What the system's Recycle Bin held when it was last read. Entries that it still holds get the best prognosis.
class RecycleBin {
public:
    /// The items that were deleted from one folder.
    class Folder {
    public:
        Folder() = default;
        /// On FAT a deleted entry has lost the first character of its name, so any will do.
        Folder(const std::vector<std::u32string>& names, bool anyFirstCharacter);

        bool HasRecycledItems() const { return !names_.empty(); }
        bool IsInRecycleBin(std::string_view name) const;
        void Mark(TFsFindData& entry) const;

    private:
        std::u32string Key(const std::u32string& foldedName) const;

        bool anyFirstCharacter_ = false;
        std::vector<std::u32string> names_;
    };

    void LoadRecycleBinList(host::Desktop& desktop);
    /// `path` has a backslash at both ends.
    Folder ItemsIn(const TPartitionTable& table, int partition, std::string_view path) const;

private:
    /// Folded names by their folded folder, as `c:\docs\`.
    std::map<std::u32string, std::vector<std::u32string>> folders_;
};

} // namespace partiscope
