/*
 * Converts between system time, counts of 100 ns since 1601 and short dates in the user's locale.
 * A date text is made by shifting the time to the wall clock first and formatting the result as
 * GMT. A time of 0 stands for no date throughout.
 */
#include "foundation/FileTime.h"

#include "foundation/UserLocale.h"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>
#include <utility>

namespace partiscope {
namespace {

constexpr std::chrono::sys_days Epoch = std::chrono::year(1601) / 1 / 1;

bool IsInCalendar(FileTime time) {
    // The upper bound keeps the value within the signed 64-bit range that the later arithmetic
    // uses.
    return time != 0 && time <= std::numeric_limits<std::int64_t>::max();
}

UDate ToIcu(FileTime time) {
    constexpr FileTime TicksPerMillisecond = 10'000;
    return static_cast<UDate>(
        (Epoch + std::chrono::milliseconds(time / TicksPerMillisecond)).time_since_epoch().count());
}

std::unique_ptr<icu::DateFormat> MakeShortDateFormat() {
    UErrorCode status = U_ZERO_ERROR;
    // The locale's own short form often drops the century, which old disks need.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton("yMd", UserLocale("LC_TIME"), status));
    // The time is already shifted when it gets here; another zone would shift it twice.
    if (format)
        format->setTimeZone(*icu::TimeZone::getGMT());
    return format;
}

} // namespace

FileTime ToFileTime(std::chrono::sys_time<FileTimeTicks> time) {
    // An earlier time would wrap to a huge unsigned number, so it becomes 0.
    return time > Epoch ? static_cast<FileTime>((time - Epoch).count()) : 0;
}

FileTime ToWallClock(FileTime time, TimeBase base) {
    // Looked up once, at the first call; a later change of the system's zone is not noticed.
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (base == TimeBase::WallClock || !IsInCalendar(time))
        return time;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t standard = 0;
    std::int32_t summer = 0;
    // Gives the offsets valid at that time, not today's: one hour each for standard and summer
    // make a shift of 72,000,000,000 ticks.
    zone->getOffset(ToIcu(time), 0, standard, summer, status);
    const std::int64_t shift = FileTimeTicks(std::chrono::milliseconds(standard + summer)).count();
    // A plain comparison would turn a negative `-shift` into a huge unsigned number. A time one
    // hour after the epoch with a shift of -5 hours stays as it is instead of wrapping.
    return std::cmp_greater(time, -shift) ? time + shift : time;
}

std::string FileTimeToDateText(FileTime time, TimeBase base) {
    static const auto format = MakeShortDateFormat();
    if (!IsInCalendar(time) || !format)
        return {};
    icu::UnicodeString date;
    std::string text;
    return format->format(ToIcu(ToWallClock(time, base)), date).toUTF8String(text);
}

} // namespace partiscope
