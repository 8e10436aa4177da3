#include "ui/jobs/RecycleBin.h"

#include "foundation/Unicode.h"

namespace partiscope {
namespace {

/// A deleted entry has lost the first character of its name, so any will do.
std::u32string Key(std::string_view folder, std::string_view name) {
    std::u32string folded = FoldCase(name);
    if (folded.size() > 1)
        folded.front() = U'?';
    return FoldCase(folder) + folded;
}

std::set<std::u32string> LoadRecycleBinList(host::Desktop& desktop) {
    std::set<std::u32string> keys;
    for (const std::string_view item : desktop.RecycledItems()) {
        const std::size_t name = item.rfind('\\') + 1;
        keys.insert(Key(item.substr(0, name), item.substr(name)));
    }
    return keys;
}

} // namespace

void RecycleBin::Mark(TFsFindData& entry, int partition) {
    const char letter = entry.IsDeleted() ? table_.Find(partition)->Letter : '\0';
    if (letter != 0 && IsInRecycleBin(std::string{letter, ':'} + entry.Folder.Text(), entry.BareName()))
        entry.Damage = InRecycleBin;
}

bool RecycleBin::IsInRecycleBin(std::string_view folder, std::string_view name) {
    if (!items_)
        items_ = LoadRecycleBinList(desktop_);
    return items_->contains(Key(folder, name));
}

} // namespace partiscope
