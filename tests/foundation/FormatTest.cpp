/*
 * Checks the text formatting of values, sizes and dates, the decoding of names and the bounds of
 * `ByteView`. The `Format` fixture fixes locale and time zone for its whole suite before the first
 * test, and the test of locale variables runs its cases in child processes.
 */
#include "foundation/Format.h"

#include "foundation/FileTime.h"
#include "foundation/Unicode.h"

#include <gmock/gmock.h>
#include <unicode/timezone.h>

#include <limits>

namespace partiscope {
namespace {

/// The user's language and zone must not decide a test.
class Format : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("LC_ALL", "C", 1);
        // ICU takes ownership of the zone and uses it for the whole process.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("GMT+09:00"));
    }
};

TEST_F(Format, FillsPlaceholders) {
    EXPECT_EQ(FormatText("%s: %D%% [%4d|%-4d|%.3d|%x|%.1f]", "a", 5, 12, 12, -7, 255, 1.26),
              "a: 5% [  12|12  |-007|FF|1.3]");
    // The precision counts bytes, but a character is not split: three bytes have room for one
    // two-byte ж.
    EXPECT_EQ(FormatText("%.3s", "жж"), "ж");
}

// A placeholder that does not match its value is copied as it stands, and surplus values are
// dropped. Huge widths and precisions are bounded: the largest double alone has 309 digits before
// the point.
TEST_F(Format, AFormatThatDoesNotFitItsValuesIsHarmless) {
    EXPECT_EQ(FormatText("%s and %d", 1, "text"), "%s and %d");
    EXPECT_EQ(FormatText("%d %s %n %", 1), "1 %s %n %");
    EXPECT_EQ(FormatText("none", 1, 2), "none");
    EXPECT_LT(FormatText("%99999999999999999999.99999999999f", std::numeric_limits<double>::max()).size(), 1000U);
}

// 1024000 bytes are exactly 1000 kb and keep the unit, while one byte more moves to Mb. Gb is the
// largest unit, so 5 * 2^40 bytes show as 5120.
TEST_F(Format, SizesChangeTheirUnitAboveAThousand) {
    const std::pair<std::int64_t, const char*> rows[] = {
        {-1, ""}, {0, "0.00 kb"}, {1024000, "1000.00 kb"}, {1024001, "0.98 Mb"}, {5LL << 40, "5120.00 Gb"}};
    for (const auto& [size, text] : rows)
        EXPECT_EQ(FormatSize(size), text);
    EXPECT_EQ(FormatDigitGroups(999), "999 ");
    EXPECT_EQ(FormatDigitGroups(5001234567), "5 001 234 567 ");
}

TEST_F(Format, OnlyUtcDatesAreShiftedToTheLocalZone) {
    using namespace std::chrono;
    EXPECT_EQ(ToFileTime(sys_days(year(1970) / 1 / 1)), 116444736000000000U);
    const FileTime evening = ToFileTime(sys_days(year(1999) / 12 / 31) + hours(20));
    // 20:00 UTC plus nine hours is 05:00 on the next day. A wall clock time is already local and
    // keeps its date.
    EXPECT_EQ(FileTimeToDateText(evening, TimeBase::Utc), "1/1/2000");
    EXPECT_EQ(FileTimeToDateText(evening, TimeBase::WallClock), "12/31/1999");
    EXPECT_EQ(FileTimeToDateText(0), "");
    // A value beyond the signed 64-bit range gives no text, like zero, while the largest signed
    // value still gives a date.
    EXPECT_EQ(FileTimeToDateText(std::numeric_limits<FileTime>::max()), "");
    EXPECT_NE(FileTimeToDateText(std::numeric_limits<std::int64_t>::max()), "");
}

TEST_F(Format, DatesAndNumbersFollowTheirOwnLocaleVariables) {
    // A process of its own, since the formats are made once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto print = [](const char* all) {
        ::setenv("LC_ALL", all, 1);
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::setenv("LC_TIME", "en_GB.UTF-8", 1);
        ::setenv("LC_NUMERIC", "de_DE@euro", 1);
        const FileTime day = ToFileTime(std::chrono::sys_days(std::chrono::year(1999) / 12 / 31));
        std::cerr << FileTimeToDateText(day) << ' ' << FormatSize(1536);
        std::_Exit(0);
    };
    // An empty `LC_ALL` counts as unset, so `LC_TIME` and `LC_NUMERIC` decide. In the next case
    // `LC_ALL` overrides both. The output goes to the error stream because that is what
    // `EXPECT_EXIT` matches.
    EXPECT_EXIT(print(""), testing::ExitedWithCode(0), "31/12/1999 1,50 kb");
    EXPECT_EXIT(print("C.UTF-8"), testing::ExitedWithCode(0), "12/31/1999 1\\.50 kb");
}

TEST_F(Format, NamesFromVolumesBecomeUtf8) {
    std::string name = "left over";
    // After "a" and ж comes a surrogate pair, then a high surrogate before "z" and another at the
    // end. Each lone one becomes U+FFFD without swallowing what follows, and the old content of
    // `name` is replaced.
    AssignFromUtf16(name, Bytes{'a', 0, 0x36, 0x04, 0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8, 'z', 0, 0x3D, 0xD8});
    EXPECT_EQ(name, "aж😀\uFFFDz\uFFFD");
    EXPECT_EQ(FromCodePage437("A\x8F\xE5"), "AÅσ");
}

TEST(ByteViewBounds, NothingOutsideCanBeSeen) {
    const Bytes bytes{1, 2, 3, 4, 5, 6};
    const ByteView inner = ByteView(bytes).Sub(1, 3);
    // The view covers 2, 3, 4. The word at 1 is little-endian 0x0403. The word at 2 would need the
    // 5 behind the view, so it reads as 0 although the byte exists.
    EXPECT_EQ(inner.U16(1), 0x0403);
    EXPECT_EQ(inner.U16(2), 0);
    // A part that does not fit is empty, even where offset plus length would wrap round. `Clipped`
    // shortens it instead and keeps the one byte left.
    EXPECT_TRUE(inner.Sub(2, std::numeric_limits<std::uint64_t>::max()).Empty());
    EXPECT_TRUE(inner.From(4).Empty());
    EXPECT_EQ(inner.Clipped(2, 100).Size(), 1U);
}

} // namespace
} // namespace partiscope
