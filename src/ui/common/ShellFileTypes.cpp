/*
 * Maps file names to type names and icons through two caches, one by extension and one by MIME
 * name, which both lead to positions in a single list. The list only grows, so an index handed out
 * stays valid for the object's life.
 */
#include "ui/common/ShellFileTypes.h"

#include "foundation/FileNames.h"
#include "ui/common/Artwork.h"
#include "ui/common/QtText.h"

namespace partiscope {

ShellFileTypes::ShellFileTypes() {
    // The folder type must be added first, because FolderIconIndex returns 0.
    AddType(LngText(Msg::FileFolder), QIcon::fromTheme("folder", Artwork("folder")));
}

void ShellFileTypes::AddType(const std::string& name, const QIcon& icon) {
    types_.push_back({name, icon, WithDeletedMark(icon)});
}

int ShellFileTypes::GetIconIndexForName(std::string_view name) {
    const std::string_view extension = FileExtension(name);
    if (const auto known = byExtension_.find(extension); known != byExtension_.end())
        return known->second;

    // Only the extension matters, so a made-up name stands for the file and no content is read. A
    // slash would turn it into a path.
    const QMimeType type =
        database_.mimeTypeForFile("file" + ToQt(extension).replace('/', '_'), QMimeDatabase::MatchExtension);
    // The list's size is the index AddType is about to fill. If .jpg came first and got 1, .jpeg
    // finds the same MIME name and shares 1.
    const auto [found, added] = byMimeName_.try_emplace(type.name(), static_cast<int>(types_.size()));
    if (added) {
        QString description = type.isDefault() ? ToQt(Msg::File) : type.comment();
        description.replace(0, 1, description.left(1).toUpper());
        AddType(description.toStdString(),
                QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), Artwork("file"))));
    }
    return byExtension_[std::string(extension)] = found->second;
}

const std::string& ShellFileTypes::GetShellTypeName(std::string_view name) {
    return types_[GetIconIndexForName(name)].Name;
}

QIcon ShellFileTypes::IconOf(const TFsFindData& entry) {
    // -1 means not looked up yet. The index is then kept in the entry itself.
    if (entry.IconIndex == -1)
        entry.IconIndex = entry.IsFolder() ? FolderIconIndex() : GetIconIndexForName(entry.BareName());
    const Type& type = types_[entry.IconIndex];
    return entry.IsDeleted() ? type.DeletedIcon : type.Icon;
}

std::string ShellFileTypes::TypeOf(const TFsFindData& entry) {
    return entry.IsFolder() ? types_[FolderIconIndex()].Name : GetShellTypeName(entry.BareName());
}

} // namespace partiscope
