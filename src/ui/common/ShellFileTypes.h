#pragma once

#include "fs/FindData.h"
#include "host/FileTypes.h"

#include <QIcon>
#include <QMimeDatabase>

#include <deque>
#include <map>

namespace partiscope {

/// The desktop's type names and icons, with the program's own icons where the desktop has none.
class ShellFileTypes final : public host::FileTypes {
public:
    ShellFileTypes();

    const std::string& GetShellTypeName(std::string_view name) override;
    int GetIconIndexForName(std::string_view name) override;
    int FolderIconIndex() const override { return 0; }

    /// A deleted entry's icon carries a mark.
    QIcon IconOf(const TFsFindData& entry);
    std::string TypeOf(const TFsFindData& entry);

private:
    struct Type {
        std::string Name;
        QIcon Icon;
        QIcon DeletedIcon;
    };

    void AddType(const std::string& name, const QIcon& icon);

    QMimeDatabase database_;
    /// An icon index is a position in this list.
    std::deque<Type> types_;
    std::map<std::string, int, std::less<>> byExtension_;
    std::map<QString, int> byMimeName_;
};

} // namespace partiscope
