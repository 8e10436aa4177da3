#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace partiscope {

/// One value for a placeholder. It does not own a text.
struct FormatValue {
    FormatValue(std::integral auto number) : Value(static_cast<std::int64_t>(number)) {}
    FormatValue(double number) : Value(number) {}
    FormatValue(std::convertible_to<std::string_view> auto const& text) : Value(std::string_view(text)) {}

    std::variant<std::int64_t, double, std::string_view> Value;
};

std::string FormatValues(std::string_view format, std::span<const FormatValue> values);

/// Fills placeholders of the form %[-][width][.precision] and s, d, x or f. Formats come from language files, so a
/// placeholder that does not fit its value, or has none, simply stays in the text.
template <class... Values>
std::string FormatText(std::string_view format, const Values&... values) {
    return FormatValues(format, std::array<FormatValue, sizeof...(Values)>{FormatValue(values)...});
}

/// As "1.50 kb"; empty for -1, the size that is not known.
std::string FormatSize(std::int64_t size);
/// As "1 234 567 ", with the last blank.
std::string FormatDigitGroups(std::int64_t value);
/// As "0xab01".
std::string BytesToHex(std::span<const std::uint8_t> bytes);

/// A decimal integer that fills the text, but for blanks around it.
std::optional<std::int64_t> ParseInteger(std::string_view text);

} // namespace partiscope
