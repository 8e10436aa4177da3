/*
 * Searches bytes for a text whatever its case, without decoding the bytes searched. The pattern is
 * split once into characters, each with spellings of one byte length, so a match is settled by
 * comparing bytes. Sieves from the first, middle and last byte of the pattern rule out whole
 * strides of positions, and only the strides left over are checked position by position.
 */
#include "foundation/TextFinder.h"

#include "foundation/Unicode.h"

#include <unicode/uniset.h>

namespace partiscope {
namespace {

/// Positions sieved at once, in a loop plain enough for the compiler to vectorise.
constexpr std::size_t Stride = 128;

/// Forms of another length, like the Kelvin sign for "k", are left out so that every match has one length.
std::vector<std::string> SpellingsOf(std::string_view character) {
    std::vector<std::string> spellings{std::string(character)};
    icu::UnicodeSet forms;
    forms.add(static_cast<UChar32>(FoldCase(character).front()));
    // The closure can add strings of several characters, such as "ss" for the sharp s; they go,
    // since `charAt` below reaches single characters only.
    forms.closeOver(USET_CASE_INSENSITIVE).removeAllStrings();
    for (std::int32_t i = 0; i < forms.size(); ++i) {
        std::string form;
        AppendUtf8(form, static_cast<char32_t>(forms.charAt(i)));
        if (form.size() == character.size() && form != character)
            spellings.push_back(form);
    }
    return spellings;
}

} // namespace

TextFinder::TextFinder(std::string_view pattern) : length_(pattern.size()) {
    while (!pattern.empty()) {
        const std::string_view character = FirstCharacters(pattern, 1);
        spellings_.push_back(SpellingsOf(character));
        pattern.remove_prefix(character.size());
    }
    // The spellings must all be in place by now. A pattern of one byte gets the same sieve three
    // times.
    sieves_ = {SieveAt(0), SieveAt(length_ / 2), SieveAt(length_ - 1)};
}

TextFinder::Sieve TextFinder::SieveAt(std::size_t offset) const {
    auto forms = spellings_.begin();
    std::size_t within = offset;
    for (; within >= forms->front().size(); ++forms)
        within -= forms->front().size();

    // For "k" and "K", 0x6B ^ 0x4B leaves 0x20 differing, so the mask is 0xDF and the value 0x4B.
    const char first = forms->front()[within];
    int differing = 0;
    for (const std::string& form : *forms)
        differing |= form[within] ^ first;
    return {offset, static_cast<std::uint8_t>(~differing), static_cast<std::uint8_t>(first & ~differing)};
}

bool TextFinder::MayStartAmong(const std::uint8_t* bytes) const {
    const auto [a, b, c] = sieves_;
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < Stride; ++i) {
        const auto misses = static_cast<std::uint8_t>(((bytes[i + a.Offset] & a.Mask) ^ a.Value) |
                                                      ((bytes[i + b.Offset] & b.Mask) ^ b.Value) |
                                                      ((bytes[i + c.Offset] & c.Mask) ^ c.Value));
        any |= misses == 0 ? 0xFF : 0;
    }
    return any != 0;
}

bool TextFinder::MatchesAt(std::string_view text) const {
    for (const std::vector<std::string>& forms : spellings_) {
        if (std::ranges::none_of(forms, [&](const std::string& form) { return text.starts_with(form); }))
            return false;
        // All forms are equally long, so the first stands for whichever matched.
        text.remove_prefix(forms.front().size());
    }
    return true;
}

std::optional<std::size_t> TextFinder::FindTextNoCase(ByteView block) const {
    if (block.Size() < length_)
        return std::nullopt;
    const std::uint8_t* bytes = block.Span().data();
    const std::size_t starts = block.Size() - length_ + 1;
    for (std::size_t first = 0; first < starts; first += Stride) {
        const std::size_t end = std::min(first + Stride, starts);
        // `MayStartAmong` reads a full stride plus the pattern's length, so the shorter last
        // stretch goes straight to the exact check.
        if (end - first == Stride && !MayStartAmong(bytes + first))
            continue;
        for (std::size_t i = first; i < end; ++i) {
            if ((bytes[i] & sieves_[0].Mask) == sieves_[0].Value && MatchesAt(block.Text().substr(i)))
                return i;
        }
    }
    return std::nullopt;
}

} // namespace partiscope
