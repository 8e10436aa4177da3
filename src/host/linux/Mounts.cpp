/*
 * Reads the process's mount table through libmount and finds the mount a path belongs to.
 * ListMounts takes a fresh snapshot in table order, and MountOf searches that list and returns a
 * pointer into it, so the caller's vector must outlive the result.
 */
#include "host/linux/Mounts.h"

#include "host/linux/BlockDevices.h"

#include <libmount.h>

#include <algorithm>

namespace partiscope::host {
namespace {

bool Contains(const std::filesystem::path& folder, const std::filesystem::path& path) {
    // Compares whole path components, so /data contains /data/x and itself but not /database.
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

} // namespace

std::vector<Mount> ListMounts() {
    const std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(
        mnt_new_table_from_file("/proc/self/mountinfo"), mnt_unref_table);
    const std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> position(mnt_new_iter(MNT_ITER_FORWARD),
                                                                          mnt_free_iter);
    std::vector<Mount> mounts;
    libmnt_fs* entry = nullptr;
    while (table && position && mnt_table_next_fs(table.get(), position.get(), &entry) == 0) {
        const char* source = mnt_fs_get_srcpath(entry);
        const char* root = mnt_fs_get_root(entry);
        const bool isPath = source != nullptr && source[0] == '/';
        mounts.push_back(
            {mnt_fs_get_target(entry), root != nullptr ? root : "/", isPath ? Locate(source) : std::nullopt});
    }
    return mounts;
}

const Mount* MountOf(const std::vector<Mount>& mounts, const std::filesystem::path& realPath) {
    const Mount* deepest = nullptr;
    for (const Mount& mount : mounts) {
        // Of two mounts on one point the later wins, as it covers the earlier.
        if (Contains(mount.Point, realPath) && (deepest == nullptr || Contains(deepest->Point, mount.Point)))
            deepest = &mount;
    }
    return deepest;
}

} // namespace partiscope::host
