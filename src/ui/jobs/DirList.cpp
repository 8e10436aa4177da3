#include "ui/jobs/DirList.h"

#include "foundation/FileNames.h"
#include "foundation/Unicode.h"

#include <compare>
#include <map>
#include <numeric>

namespace partiscope {
namespace {

constexpr std::size_t MaxRules = 12;

/// The rules of one sort, with the collation keys that they need worked out once for each entry.
class TSortContext {
public:
    TSortContext(const std::vector<TFsFindData>& list, std::vector<TMySortDirRules> given, host::FileTypes& types)
        : list_(list), keys_(list.size()) {
        given.insert(given.end(), {sdrFoldersFirst, sdrByName, sdrBySize, sdrByDateCreate});
        for (const TMySortDirRules rule : given) {
            if (!Has(rule) && rules_.size() < MaxRules)
                rules_.push_back(rule);
        }
        invert_ = Has(sdrInvert);
        foldersFirst_ = Has(sdrFoldersFirst);

        const bool caseSensitive = Has(sdrCaseSensitive);
        std::map<std::string, std::string> typeKeys;
        for (std::size_t i = 0; i < list.size(); ++i) {
            keys_[i].Name = CollationKey(list[i].FileName, caseSensitive);
            if (Has(sdrByExt))
                keys_[i].Extension = CollationKey(FileExtension(list[i].BareName()), caseSensitive);
            if (Has(sdrByType) && !list[i].IsFolder()) {
                const auto [known, added] = typeKeys.try_emplace(types.GetShellTypeName(list[i].BareName()));
                if (added)
                    known->second = CollationKey(known->first);
                keys_[i].Type = known->second;
            }
        }
    }

    std::strong_ordering CompareEntries(std::size_t a, std::size_t b) const {
        if (const auto order = Group(list_[a]) <=> Group(list_[b]); std::is_neq(order))
            return order;
        for (const TMySortDirRules rule : rules_) {
            if (const auto order = invert_ ? Compare(rule, b, a) : Compare(rule, a, b); std::is_neq(order))
                return order;
        }
        return std::strong_ordering::equal;
    }

private:
    struct Keys {
        std::string Name;
        std::string Extension;
        std::string Type;
    };

    bool Has(TMySortDirRules rule) const { return std::ranges::find(rules_, rule) != rules_.end(); }

    int Group(const TFsFindData& entry) const {
        if (entry.IsLevelUp())
            return 0;
        return foldersFirst_ && entry.IsFolder() ? 1 : 2;
    }

    std::strong_ordering Compare(TMySortDirRules rule, std::size_t first, std::size_t second) const {
        const TFsFindData& a = list_[first];
        const TFsFindData& b = list_[second];
        switch (rule) {
        case sdrByName: return keys_[first].Name <=> keys_[second].Name;
        case sdrByExt: return keys_[first].Extension <=> keys_[second].Extension;
        case sdrByType: return keys_[first].Type <=> keys_[second].Type;
        case sdrBySize: return a.Size <=> b.Size;
        case sdrBySizeDescending: return b.Size <=> a.Size;
        case sdrByDateCreate: return a.CreationTime <=> b.CreationTime;
        case sdrByDateChanged: return a.LastWriteTime <=> b.LastWriteTime;
        case sdrByDateAccessed: return a.LastAccessTime <=> b.LastAccessTime;
        case sdrByDamage: return a.Damage <=> b.Damage;
        case sdrByIndex: return a.FileId <=> b.FileId;
        case sdrByParentIndex: return a.ParentId <=> b.ParentId;
        default: return std::strong_ordering::equal;
        }
    }

    const std::vector<TFsFindData>& list_;
    std::vector<Keys> keys_;
    std::vector<TMySortDirRules> rules_;
    bool invert_ = false;
    bool foldersFirst_ = false;
};

} // namespace

void TDirListEx::Sort(const std::vector<TMySortDirRules>& rules, host::FileTypes& types) {
    const TSortContext context(list_, rules, types);
    std::vector<std::size_t> order(list_.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order,
                             [&](std::size_t a, std::size_t b) { return std::is_lt(context.CompareEntries(a, b)); });

    std::vector<TFsFindData> sorted;
    sorted.reserve(list_.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(list_[index]));
    list_ = std::move(sorted);
}

} // namespace partiscope
