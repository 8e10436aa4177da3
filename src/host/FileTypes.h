#pragma once

#include <string>
#include <string_view>

namespace partiscope::host {

/// What the desktop knows of a file by its name alone; the file need not exist.
class FileTypes {
public:
    virtual ~FileTypes() = default;

    /// The text stays valid as long as this object.
    virtual const std::string& GetShellTypeName(std::string_view name) = 0;
    virtual int GetIconIndexForName(std::string_view name) = 0;
    virtual int FolderIconIndex() const = 0;
};

} // namespace partiscope::host
