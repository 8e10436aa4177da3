/*
 * Converts, cuts, folds and orders text for the rest of the program, with ICU supplying the
 * character data. The decoding routines turn malformed UTF-8 into U+FFFD and carry on behind it,
 * so they do not fail on bad input. Case is mapped one character to one character, while sorting
 * goes through collators for the user's locale that are made once and then shared.
 */
#include "foundation/Unicode.h"

#include "foundation/UserLocale.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

namespace partiscope {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Bytes of the form 10xxxxxx, which never begin a character; both cutting routines below rest on
// this.
bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::unique_ptr<icu::Collator> MakeCollator(icu::Collator::ECollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(UserLocale("LC_COLLATE"), status));
    // A collator that could not be made stays null, and `CollationKey` then falls back on the
    // text's own bytes.
    if (collator)
        collator->setStrength(strength);
    return collator;
}

} // namespace

std::string AsciiUpper(std::string text) {
    for (char& c : text)
        c = AsciiUpper(c);
    return text;
}

std::string_view Trimmed(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where `char` is signed, and letters
    // like "é" would be trimmed away as blanks.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    // Steps back while the cut would fall inside a character: "aé" with 2 bytes allowed has a
    // continuation at index 2, so the cut moves to 1 and leaves "a".
    while (maxBytes > 0 && maxBytes < text.size() && IsContinuation(text[maxBytes]))
        --maxBytes;
    return text.substr(0, maxBytes);
}

std::string_view FirstCharacters(std::string_view text, std::size_t count) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only bytes that begin a character use up the count, and the cut comes where one more
        // would begin: for 2 of "aéb" that is index 3, before "b".
        if (!IsContinuation(text[i]) && count-- == 0)
            return text.substr(0, i);
    }
    return text;
}

void AppendUtf8(std::string& text, char32_t character) {
    char bytes[U8_MAX_LENGTH];
    std::size_t length = 0;
    // The macro checks nothing and would encode half a surrogate pair as it stands, so callers
    // replace those first.
    U8_APPEND_UNSAFE(bytes, length, character);
    text.append(bytes, length);
}

void AssignFromUtf16(std::string& text, ByteView littleEndianUnits) {
    const std::size_t count = littleEndianUnits.Size() / 2;
    const auto unit = [&](std::size_t i) { return char32_t{littleEndianUnits.U16(2 * i)}; };

    // Most names are ASCII throughout, and a folder can hold a hundred thousand of them.
    text.resize(count);
    std::size_t i = 0;
    for (char* plain = text.data(); i < count && unit(i) < 0x80; ++i)
        plain[i] = static_cast<char>(unit(i));
    // Drops the room that the ASCII start did not use; the loop below appends from there.
    text.resize(i);

    for (; i < count; ++i) {
        char32_t character = unit(i);
        if (U16_IS_LEAD(character) && U16_IS_TRAIL(unit(i + 1)))
            character = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(character, unit(++i)));
        AppendUtf8(text, U_IS_SURROGATE(character) ? Replacement : character);
    }
}

std::string FromCodePage437(std::string_view bytes) {
    constexpr std::u32string_view UpperHalf = U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
                                              U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
                                              U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                                              U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
    static_assert(UpperHalf.size() == 128);
    std::string text;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Codes below 0x80 are the same in both sets; 0xE1 is entry 0x61 of the upper half, "ß".
        AppendUtf8(text, code < 0x80 ? code : UpperHalf[code - 0x80]);
    }
    return text;
}

std::u32string FoldCase(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        UChar32 character = 0;
        U8_NEXT_OR_FFFD(bytes, i, text.size(), character);
        folded += static_cast<char32_t>(u_foldCase(character, U_FOLD_CASE_DEFAULT));
    }
    return folded;
}

namespace {

template <class Visit>
void ForEachCharacter(std::string_view text, Visit&& visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        UChar32 character = 0;
        U8_NEXT_OR_FFFD(bytes, i, text.size(), character);
        visit(character);
    }
}

} // namespace

std::u32string UpperCase(std::string_view text) {
    std::u32string upper;
    upper.reserve(text.size());
    ForEachCharacter(text, [&](UChar32 character) { upper += static_cast<char32_t>(u_toupper(character)); });
    return upper;
}

// The length in bytes can change, as the Kelvin sign has three and its small "k" one, so offsets
// into the result do not fit the original.
std::string LowerCase(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    ForEachCharacter(text, [&](UChar32 character) { AppendUtf8(lower, static_cast<char32_t>(u_tolower(character))); });
    return lower;
}

bool SameText(std::string_view a, std::string_view b) {
    return FoldCase(a) == FoldCase(b);
}

std::string CollationKey(std::string_view text, bool caseSensitive) {
    // This strength still tells accents apart, but not capitals from small letters.
    static const auto ignoringCase = MakeCollator(icu::Collator::SECONDARY);
    static const auto heedingCase = MakeCollator(icu::Collator::TERTIARY);
    const icu::Collator* collator = (caseSensitive ? heedingCase : ignoringCase).get();
    if (collator == nullptr)
        return std::string(text);

    const auto units = icu::UnicodeString::fromUTF8({text.data(), static_cast<std::int32_t>(text.size())});
    std::string key(2 * text.size() + 8, '\0');
    const auto fill = [&] {
        return static_cast<std::size_t>(collator->getSortKey(units, reinterpret_cast<std::uint8_t*>(key.data()),
                                                             static_cast<std::int32_t>(key.size())));
    };
    // ICU answers with the length it needs even when the buffer is too short, so a second pass at
    // exactly that length is enough.
    const std::size_t needed = fill();
    const bool fitted = needed <= key.size();
    key.resize(needed);
    if (!fitted)
        fill();
    return key;
}

} // namespace partiscope
