#pragma once

#include "fs/FindData.h"

namespace partiscope {

/// Which of the optional tests apply.
enum TSearchFlags : std::uint32_t { sfText = 1, sfMinSize = 2, sfMaxSize = 4, sfDateFrom = 8, sfDateTo = 16 };

/// All bounds are inclusive.
struct TSearchCriteria {
    static constexpr int MaxMaskLength = 4095;
    static constexpr int MaxTextLength = 259;
    static constexpr std::uint32_t ExistingEntries = ~faDeleted;

    std::uint32_t Flags = 0;
    /// Masks separated by ";".
    std::string Mask = "*";
    std::string Text;
    std::int64_t MinSize = 0;
    std::int64_t MaxSize = 0;
    /// As the user's clock shows them. Any of an entry's three times may lie between them.
    FileTime DateFrom = 0;
    FileTime DateTo = 0;
    /// An entry must share an attribute with this; one without any counts as an ordinary file.
    std::uint32_t AttrFilter = ExistingEntries | faDeleted;
    bool ExcludeDeleted = false;
    bool LookSubDirs = true;

    bool Has(TSearchFlags flag) const { return (Flags & flag) != 0; }
};

} // namespace partiscope
