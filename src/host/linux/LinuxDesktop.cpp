/*
 * Plays sounds through libcanberra, offers files for dragging and lists the contents of the trash
 * folders as drive-letter addresses. The listing goes from the letters of `disks_` to the trash
 * folders, on to the former paths in their .trashinfo files, and back through `disks_` to
 * addresses. The sound context is made at the first sound and the list is kept between calls, so
 * both survive as state of the object.
 */
#include "host/linux/LinuxDesktop.h"

#include "host/linux/UserFolders.h"
#include "host/linux/XdndOffer.h"

#include <canberra.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <map>
#include <utility>

namespace partiscope::host {
namespace {

namespace fs = std::filesystem;

std::string PercentDecoded(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        const char* digits = text.data() + i + 1;
        // Both digits must be there and both must be read: "%20" becomes a space, while "%4g" and
        // a "%4" at the end stay as they are.
        if (text[i] == '%' && i + 2 < text.size() && std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
            plain += static_cast<char>(byte);
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::string FormerPath(const fs::path& trashInfo) {
    constexpr std::string_view Key = "Path=";
    std::ifstream file(trashInfo);
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(Key))
            return PercentDecoded(std::string_view(line).substr(Key.size()));
    }
    return {};
}

std::vector<std::string> FormerPaths(const fs::path& infoFolder) {
    std::vector<std::string> paths;
    std::error_code error;
    // Errors end the walk without a report, so a trash that does not exist or may not be read
    // simply yields no paths.
    for (fs::directory_iterator file(infoFolder, error), end; !error && file != end; file.increment(error)) {
        std::error_code ignored;
        if (file->path().extension() != ".trashinfo" || !file->is_regular_file(ignored))
            continue;
        if (std::string former = FormerPath(file->path()); !former.empty())
            paths.push_back(std::move(former));
    }
    return paths;
}

} // namespace

LinuxDesktop::LinuxDesktop(Disks& disks) : disks_(disks), sound_(nullptr, ca_context_destroy) {}

void LinuxDesktop::PlaySound(const fs::path& file) {
    std::error_code ignored;
    if (fs::is_regular_file(file, ignored))
        Play(CA_PROP_MEDIA_FILENAME, file.c_str());
    else
        Play(CA_PROP_EVENT_ID, "bell");
}

void LinuxDesktop::Beep() {
    Play(CA_PROP_EVENT_ID, "dialog-information");
}

void LinuxDesktop::Play(const char* property, const char* value) {
    // The flag is set before the attempt, so there is only one. If it fails, or if the context is
    // dropped below, every later sound is silently skipped.
    if (ca_context* context = nullptr; !std::exchange(soundTried_, true) && ca_context_create(&context) == CA_SUCCESS)
        sound_.reset(context);
    if (!sound_)
        return;
    // Looking for a sound system is slow and noisy where there is none, so it is not done for every click.
    const int outcome = ca_context_play(sound_.get(), 0, property, value, nullptr);
    if (outcome == CA_ERROR_NODRIVER || outcome == CA_ERROR_NOTAVAILABLE)
        sound_.reset();
}

Result<std::unique_ptr<FileOffer>> LinuxDesktop::OfferFiles(const std::vector<fs::path>& files) {
    return MakeXdndOffer(files);
}

std::vector<std::string> LinuxDesktop::RecycledItems() {
    // `trashes_` has to hold the new state before `ReadItems` runs, which reads from it. The
    // former state is kept just for the comparison.
    if (const std::vector<Trash> before = std::exchange(trashes_, FindTrashes()); before != trashes_)
        items_ = ReadItems();
    return items_;
}

std::vector<LinuxDesktop::Trash> LinuxDesktop::FindTrashes() const {
    std::vector<Trash> trashes;
    const auto add = [&](const fs::path& base, const fs::path& trash, char letter) {
        std::error_code ignored;
        // A folder's time changes when entries come or go. For a missing folder the call gives the
        // earliest time, so a trash that appears later also counts as a change.
        trashes.push_back({base / trash / "info", base, letter, fs::last_write_time(base / trash / "info", ignored)});
    };
    const std::string user = std::to_string(::getuid());
    for (const DriveLetter& drive : disks_.Letters()) {
        if (const auto root = disks_.LetterRoot(drive.Letter)) {
            add(*root, ".Trash/" + user, drive.Letter);
            add(*root, ".Trash-" + user, drive.Letter);
        }
    }
    // The home trash is no root of a letter, hence the 0. Without any lettered root it is left
    // out, as its items could get no address.
    if (const fs::path data = UserFolder("XDG_DATA_HOME", ".local/share"); !trashes.empty() && !data.empty())
        add(data, "Trash", 0);
    return trashes;
}

std::vector<std::string> LinuxDesktop::ReadItems() const {
    std::map<std::string, std::vector<std::string>> namesByFolder;
    for (const Trash& trash : trashes_) {
        for (const std::string& former : FormerPaths(trash.InfoFolder)) {
            // An absolute former path replaces the base, a relative one goes below it: "a/b.txt"
            // under /mnt/d becomes /mnt/d/a/b.txt.
            const fs::path path = trash.Base / former;
            namesByFolder[path.parent_path()].push_back(path.filename());
        }
    }
    // Asking by folder resolves each folder once, however many items came from it.
    std::vector<fs::path> folders;
    folders.reserve(namesByFolder.size());
    for (const auto& [folder, names] : namesByFolder)
        folders.emplace_back(folder);

    std::vector<std::string> items;
    auto folder = folders.begin();
    // There is one address for each folder, in the same order, so the iterator must advance even
    // where the address is empty and the names are dropped.
    for (const std::string& address : disks_.AddressesOf(folders)) {
        for (const std::string& name : namesByFolder[*folder++]) {
            // A root such as "C:\" already ends in a backslash, a folder such as "C:\Docs" does
            // not.
            if (!address.empty())
                items.push_back(std::string(address).append(address.ends_with('\\') ? "" : "\\").append(name));
        }
    }
    return items;
}

} // namespace partiscope::host
