#include "host/linux/LinuxDesktop.h"

#include "host/linux/UserFolders.h"

#include <canberra.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <utility>

namespace partiscope::host {
namespace {

namespace fs = std::filesystem;

std::string PercentDecoded(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        const char* digits = text.data() + i + 1;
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
    if (ca_context* context = nullptr; !std::exchange(soundTried_, true) && ca_context_create(&context) == CA_SUCCESS)
        sound_.reset(context);
    if (!sound_)
        return;
    // Looking for a sound system is slow and noisy where there is none, so it is not done for every click.
    const int outcome = ca_context_play(sound_.get(), 0, property, value, nullptr);
    if (outcome == CA_ERROR_NODRIVER || outcome == CA_ERROR_NOTAVAILABLE)
        sound_.reset();
}

std::vector<std::string> LinuxDesktop::RecycledItems() {
    std::vector<std::string> items;
    const std::string user = std::to_string(::getuid());
    bool anyMounted = false;
    for (const DriveLetter& drive : disks_.Letters()) {
        if (const auto root = disks_.LetterRoot(drive.Letter)) {
            anyMounted = true;
            ReadTrash(*root / ".Trash" / user, *root, items);
            ReadTrash(*root / (".Trash-" + user), *root, items);
        }
    }
    if (const fs::path data = UserFolder("XDG_DATA_HOME", ".local/share"); anyMounted && !data.empty())
        ReadTrash(data / "Trash", data, items);
    return items;
}

void LinuxDesktop::ReadTrash(const fs::path& trash, const fs::path& base, std::vector<std::string>& items) {
    std::error_code error;
    for (fs::directory_iterator file(trash / "info", error), end; !error && file != end; file.increment(error)) {
        std::error_code ignored;
        if (file->path().extension() != ".trashinfo" || !file->is_regular_file(ignored))
            continue;
        const std::string former = FormerPath(file->path());
        if (auto address = former.empty() ? std::nullopt : disks_.AddressOf(base / former))
            items.push_back(std::move(*address));
    }
}

} // namespace partiscope::host
