#pragma once

#include "foundation/ByteView.h"

#include <string>
#include <string_view>

// Every text in the program is UTF-8.

namespace partiscope {

constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string AsciiUpper(std::string text);

/// Without blanks and control characters at either end.
std::string_view Trimmed(std::string_view text);
std::string_view UpToNul(std::string_view text);

/// At most `maxBytes`, cut between characters.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);
/// The first `count` characters.
std::string_view FirstCharacters(std::string_view text, std::size_t count);
void AppendUtf8(std::string& text, char32_t character);

/// Replaces `text`, whose memory is reused. Half a surrogate pair becomes U+FFFD.
void AssignFromUtf16(std::string& text, ByteView littleEndianUnits);
std::string FromCodePage437(std::string_view bytes);

/// Each character as a capital, one for one, as file systems compare names: unlike folding, this keeps the Kelvin sign
/// apart from K.
std::u32string UpperCase(std::string_view text);
/// Each character as a small letter, one for one.
std::string LowerCase(std::string_view text);
/// The characters in a form that is the same for capital and small letters.
std::u32string FoldCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

/// Bytes that compare as the texts do in the user's language.
std::string CollationKey(std::string_view text, bool caseSensitive = false);

} // namespace partiscope
