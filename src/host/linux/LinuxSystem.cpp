/*
 * Resolves typed paths, runs programs and stores settings as small files. The folder current at
 * construction is remembered, so typed paths keep their meaning after `SetCurrentFolder`.
 */
#include "host/linux/LinuxSystem.h"

#include "host/Disks.h"
#include "host/linux/Posix.h"
#include "host/linux/UserFolders.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace partiscope::host {

namespace fs = std::filesystem;

std::string SystemErrorText(std::error_code error) {
    // Numbers unknown to the C library yield an empty text in place of a generic "unknown error".
    return ::strerrorname_np(error.value()) != nullptr ? error.message() : "";
}

LinuxSystem::LinuxSystem() {
    std::error_code ignored;
    startFolder_ = fs::current_path(ignored);
}

fs::path LinuxSystem::FullPath(const std::string& typed) const {
    // The names of lettered volumes are no real paths and must stay as typed for the disks to
    // recognize them.
    if (typed.empty() || typed.starts_with(LetterDevicePrefix))
        return typed;
    // Only the user's own home is replaced: "~/a" becomes the home folder plus "/a", but "~bob" is
    // taken as a file name.
    if ((typed == "~" || typed.starts_with("~/")) && !HomeFolder().empty())
        return HomeFolder().concat(typed.substr(1));
    // An absolute path replaces the start folder in this join.
    return startFolder_ / typed;
}

fs::path LinuxSystem::ProgramPath() const {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored);
}

void LinuxSystem::SetCurrentFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::current_path(folder, ignored);
}

// Returns the exit code, or -1 if the program could not be started or was ended by a signal. No
// shell is involved, so the argument arrives as one word, spaces included.
int LinuxSystem::RunAndWait(const std::string& program, const std::string& argument, const fs::path& folder) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child only.
    if (!folder.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The argument array wants writable characters, hence the copies.
    std::string name = program;
    std::string word = argument;
    char* words[] = {name.data(), word.data(), nullptr};
    pid_t child = 0;
    const int failure = ::posix_spawn(&child, program.c_str(), &actions, nullptr, words, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
        return -1;

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::error_code LinuxSystem::WriteRegistryValue(const std::string& key, const std::string& name,
                                                const std::string& value) {
    const fs::path configuration = UserFolder("XDG_CONFIG_HOME", ".config");
    if (configuration.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    // The key's first component only says "settings of programs", as the configuration folder itself does.
    std::string subfolder = key.substr(key.find('\\') + 1);
    // "Software\A\B" ends up as "A/B". A key without a backslash is kept whole, because `npos`
    // plus 1 is 0.
    std::ranges::replace(subfolder, '\\', '/');

    std::error_code error;
    fs::create_directories(configuration / subfolder, error);
    if (error)
        return error;
    // Each value is a file of its own, named after the value and replaced as a whole.
    std::ofstream file(configuration / subfolder / name);
    file << value << '\n';
    // Closing writes out what is still buffered, so the state of the stream is tested only
    // afterwards.
    file.close();
    return file ? std::error_code() : LastError();
}

} // namespace partiscope::host
