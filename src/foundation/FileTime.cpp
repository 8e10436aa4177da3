#include "foundation/FileTime.h"

#include "foundation/UserLocale.h"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>

namespace partiscope {
namespace {

constexpr std::chrono::sys_days Epoch = std::chrono::year(1601) / 1 / 1;

std::unique_ptr<icu::DateFormat> MakeShortDateFormat() {
    UErrorCode status = U_ZERO_ERROR;
    // The locale's own short form often drops the century, which old disks need.
    return std::unique_ptr<icu::DateFormat>(
        icu::DateFormat::createInstanceForSkeleton("yMd", UserLocale("LC_TIME"), status));
}

} // namespace

FileTime ToFileTime(std::chrono::sys_time<FileTimeTicks> time) {
    return time > Epoch ? static_cast<FileTime>((time - Epoch).count()) : 0;
}

std::string FileTimeToDateText(FileTime time, TimeBase base) {
    static const auto format = MakeShortDateFormat();
    if (time == 0 || time > std::numeric_limits<std::int64_t>::max() || !format)
        return {};
    format->adoptTimeZone(base == TimeBase::Utc ? icu::TimeZone::createDefault() : icu::TimeZone::getGMT()->clone());

    const auto moment = std::chrono::floor<std::chrono::milliseconds>(Epoch + FileTimeTicks(time));
    icu::UnicodeString date;
    std::string text;
    return format->format(static_cast<UDate>(moment.time_since_epoch().count()), date).toUTF8String(text);
}

} // namespace partiscope
