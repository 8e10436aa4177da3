/*
 * Makes host file names out of volume names: forbidden characters are replaced, the length is cut
 * to a limit, and a number is added while the caller's claim says that the name is taken. The
 * claim decides what is taken; the namer remembers only the last number per folder and cleaned
 * name.
 */
#include "foundation/FileNames.h"

#include "foundation/Format.h"
#include "foundation/Unicode.h"

namespace partiscope {

std::string ReplaceForbidden(std::string_view name, std::string_view forbidden) {
    constexpr std::string_view BrokenBar = "\u00A6";
    std::string clean(name);
    // Done before the loop over single bytes, because this character has two bytes in UTF-8 and is
    // to become one "_".
    for (std::size_t at = clean.find(BrokenBar); at != std::string::npos; at = clean.find(BrokenBar, at))
        clean.replace(at, BrokenBar.size(), 1, '_');
    for (char& c : clean) {
        // Without the cast, bytes of UTF-8 from 0x80 on would be negative where char is signed,
        // and would be replaced as control characters.
        if (static_cast<unsigned char>(c) < ' ' || forbidden.find(c) != std::string_view::npos)
            c = '_';
    }
    return clean;
}

std::string PathComponent(std::string name) {
    std::ranges::replace(name, '\\', '_');
    return name;
}

std::string_view FileExtension(std::string_view name) {
    return name.substr(std::min(name.rfind('.'), name.size()));
}

std::string FileNamer::Fitted(std::string_view name, std::string_view number) const {
    std::string_view extension = FileExtension(name);
    // An extension over half the limit is treated as part of the base, or it would leave little
    // room for the name.
    if (name.size() + number.size() > limit_ && extension.size() > limit_ / 2)
        extension = {};
    // With limit 10, "abcdefgh.txt" and "[1]" leave 3 bytes for the base: "abc[1].txt".
    const std::size_t room = limit_ - std::min(limit_, number.size() + extension.size());
    const std::string_view base = Utf8Prefix(name.substr(0, name.size() - extension.size()), room);
    return std::string(base).append(number).append(extension);
}

host::Result<std::string> FileNamer::MakeUniqueFileName(std::uint64_t folder, std::string_view name,
                                                        const Claim& claim) {
    std::string clean = Fitted(ReplaceForbidden(PathComponent(std::string(name)), R"(*+/:;<=>?)"), "");
    if (clean.empty() || clean == "." || clean == "..")
        clean.assign(std::max<std::size_t>(clean.size(), 1), '_');

    std::string candidate = clean;
    std::error_code error = claim(candidate);
    // Step 0 offers the last number again, as a folder may be merged into it; later rounds count
    // on. A third "a.txt" tries "a.txt", "a[1].txt" and then "a[2].txt".
    for (std::uint64_t step = 0; error == std::errc::file_exists; step = 1) {
        std::uint64_t& number = lastNumber_.try_emplace({folder, clean}, 1).first->second;
        number += step;
        candidate = Fitted(clean, FormatText("[%d]", number));
        error = claim(candidate);
    }
    if (error)
        return error;
    return candidate;
}

} // namespace partiscope
