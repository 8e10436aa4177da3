#include "foundation/Format.h"

#include "foundation/Unicode.h"
#include "foundation/UserLocale.h"

#include <unicode/dcfmtsym.h>

#include <algorithm>
#include <charconv>

namespace partiscope {
namespace {

/// Keeps a mistyped language file from asking for gigabytes of padding.
constexpr std::size_t MaxField = 256;

struct Placeholder {
    bool LeftAligned = false;
    std::size_t Width = 0;
    std::optional<std::size_t> Precision;
    char Type = 0;
};

bool TakeIf(std::string_view& text, char wanted) {
    const bool found = text.starts_with(wanted);
    text.remove_prefix(found ? 1 : 0);
    return found;
}

std::size_t TakeNumber(std::string_view& text) {
    std::size_t number = 0;
    for (; !text.empty() && text[0] >= '0' && text[0] <= '9'; text.remove_prefix(1))
        number = std::min(MaxField, number * 10 + static_cast<std::size_t>(text[0] - '0'));
    return number;
}

/// `text` begins just after the percent sign.
Placeholder TakePlaceholder(std::string_view& text) {
    Placeholder placeholder;
    placeholder.LeftAligned = TakeIf(text, '-');
    placeholder.Width = TakeNumber(text);
    if (TakeIf(text, '.'))
        placeholder.Precision = TakeNumber(text);
    if (!text.empty()) {
        placeholder.Type = AsciiUpper(text[0]);
        text.remove_prefix(1);
    }
    return placeholder;
}

const std::string& DecimalSeparator() {
    static const std::string separator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::string text;
        icu::DecimalFormatSymbols(UserLocale("LC_NUMERIC"), status)
            .getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)
            .toUTF8String(text);
        return U_SUCCESS(status) != 0 ? text : ".";
    }();
    return separator;
}

template <class Number, class... Style>
std::string Digits(Number number, Style... style) {
    // The largest double has 309 digits before the point.
    std::array<char, 320 + MaxField> buffer;
    return {buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, style...).ptr};
}

std::string FormatInteger(std::int64_t number, const Placeholder& placeholder) {
    std::string text =
        placeholder.Type == 'X' ? AsciiUpper(Digits(static_cast<std::uint64_t>(number), 16)) : Digits(number);
    const std::size_t sign = text.starts_with('-') ? 1 : 0;
    const std::size_t digits = text.size() - sign;
    return text.insert(sign, std::max(digits, placeholder.Precision.value_or(0)) - digits, '0');
}

std::string FormatFixed(double number, const Placeholder& placeholder) {
    std::string text = Digits(number, std::chars_format::fixed, static_cast<int>(placeholder.Precision.value_or(2)));
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, DecimalSeparator());
    return text;
}

std::optional<std::string> Render(const Placeholder& placeholder, const FormatValue& value) {
    const char type = placeholder.Type;
    if (const auto* text = std::get_if<std::string_view>(&value.Value); text != nullptr && type == 'S')
        return std::string(Utf8Prefix(*text, placeholder.Precision.value_or(text->size())));
    if (const auto* number = std::get_if<std::int64_t>(&value.Value); number != nullptr && (type == 'D' || type == 'X'))
        return FormatInteger(*number, placeholder);
    if (const auto* number = std::get_if<double>(&value.Value); number != nullptr && type == 'F')
        return FormatFixed(*number, placeholder);
    return std::nullopt;
}

} // namespace

std::string FormatValues(std::string_view format, std::span<const FormatValue> values) {
    std::string result;
    std::size_t next = 0;
    for (std::size_t percent = format.find('%'); percent != std::string_view::npos; percent = format.find('%')) {
        result += format.substr(0, percent);
        const std::string_view written = format.substr(percent);
        format.remove_prefix(percent + 1);
        if (TakeIf(format, '%')) {
            result += '%';
            continue;
        }
        const Placeholder placeholder = TakePlaceholder(format);
        const auto text = next < values.size() ? Render(placeholder, values[next++]) : std::nullopt;
        if (!text) {
            result += written.substr(0, written.size() - format.size());
            continue;
        }
        const std::size_t padding = placeholder.Width - std::min(placeholder.Width, text->size());
        result.append(placeholder.LeftAligned ? 0 : padding, ' ').append(*text);
        result.append(placeholder.LeftAligned ? padding : 0, ' ');
    }
    return result.append(format);
}

std::string FormatSize(std::int64_t size) {
    if (size == -1)
        return {};
    const double kilobytes = static_cast<double>(size) / 1024;
    if (kilobytes <= 1000)
        return FormatText("%0.2f kb", kilobytes);
    const double megabytes = kilobytes / 1024;
    return megabytes <= 1000 ? FormatText("%0.2f Mb", megabytes) : FormatText("%0.2f Gb", megabytes / 1024);
}

std::string FormatDigitGroups(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        text += digits[i];
        if ((digits.size() - i) % 3 == 1)
            text += ' ';
    }
    return text;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view HexDigits = "0123456789abcdef";
    std::string text = "0x";
    for (const std::uint8_t byte : bytes)
        text += {HexDigits[byte >> 4], HexDigits[byte & 15]};
    return text;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    text = Trimmed(text);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

} // namespace partiscope
