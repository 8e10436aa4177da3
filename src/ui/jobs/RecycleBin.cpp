#include "ui/jobs/RecycleBin.h"

#include "disk/PartitionTypes.h"
#include "foundation/Unicode.h"

namespace partiscope {

RecycleBin::Folder::Folder(const std::vector<std::u32string>& names, bool anyFirstCharacter)
    : anyFirstCharacter_(anyFirstCharacter) {
    for (const std::u32string& name : names)
        names_.push_back(Key(name));
    std::ranges::sort(names_);
}

std::u32string RecycleBin::Folder::Key(const std::u32string& foldedName) const {
    return anyFirstCharacter_ && foldedName.size() > 1 ? U'?' + foldedName.substr(1) : foldedName;
}

bool RecycleBin::Folder::IsInRecycleBin(std::string_view name) const {
    return std::ranges::binary_search(names_, Key(FoldCase(name)));
}

void RecycleBin::Folder::Mark(TFsFindData& entry) const {
    if (HasRecycledItems() && IsInRecycleBin(entry.BareName()))
        entry.Damage = InRecycleBin;
}

void RecycleBin::LoadRecycleBinList(host::Desktop& desktop) {
    folders_.clear();
    for (const std::string& item : desktop.RecycledItems()) {
        const std::u32string path = FoldCase(item);
        const std::size_t name = path.rfind(U'\\') + 1;
        folders_[path.substr(0, name)].push_back(path.substr(name));
    }
}

RecycleBin::Folder RecycleBin::ItemsIn(const TPartitionTable& table, int partition, std::string_view path) const {
    if (folders_.empty())
        return {};
    const auto found = folders_.find(FoldCase(table.GetPartitionName(partition, true).append(path)));
    return found != folders_.end() ? Folder(found->second, IsFatPartitionType(table.GetPartitionType(partition)))
                                   : Folder();
}

} // namespace partiscope
