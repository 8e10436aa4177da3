#pragma once

#include "fs/FindData.h"
#include "host/FileTypes.h"

#include <vector>

namespace partiscope {

enum TMySortDirRules : std::uint8_t {
    sdrNone,
    sdrFoldersFirst,
    sdrCaseSensitive,
    sdrBySizeDescending,
    sdrByName,
    sdrByExt,
    sdrBySize,
    sdrByDateCreate,
    sdrByDateChanged,
    sdrByDateAccessed,
    sdrByDamage,
    sdrByIndex,
    sdrByParentIndex,
    sdrByType,
    sdrInvert,
};

/// The entries behind the file list: a folder's, or the hits of a search.
class TDirListEx {
public:
    void Add(TFsFindData rec) { list_.push_back(std::move(rec)); }
    int Count() const { return static_cast<int>(list_.size()); }
    const TFsFindData& Items(int index) const { return list_.at(static_cast<std::size_t>(index)); }

    auto begin() { return list_.begin(); }
    auto end() { return list_.end(); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

    /// ".." goes first, then the folders, whether inverted or not. Entries that the rules rank the same are ordered by
    /// name, size and creation time.
    void Sort(const std::vector<TMySortDirRules>& rules, host::FileTypes& types);

private:
    std::vector<TFsFindData> list_;
};

} // namespace partiscope
