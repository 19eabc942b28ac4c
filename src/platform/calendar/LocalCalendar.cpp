/*
 * Answers calendar questions by loading a moment into one ICU calendar, reading fields from it
 * and, where a day or month has to be rebuilt, clearing it and setting just the fields that define
 * the result. ICU counts in milliseconds, hence the factor of 1000 on the way in and out. The
 * calendar is shared scratch space that even const methods change. ICU calls do nothing once their
 * status holds a failure, so one check can cover several calls.
 */
#include "platform/calendar/LocalCalendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/defaults/SystemLocale.h"

namespace pelmora {

struct LocalCalendar::Parts {
    icu::Locale locale;
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::Calendar> calendar;
};

namespace {

icu::Locale makeLocale(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
    // A malformed tag gives the root locale, ICU's language-neutral one, instead of an error.
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getRoot();
    return locale;
}

icu::DateFormat::EStyle toICUStyle(LocalCalendar::Style style) {
    switch (style) {
    case LocalCalendar::Style::none: return icu::DateFormat::kNone;
    case LocalCalendar::Style::shortened: return icu::DateFormat::kShort;
    case LocalCalendar::Style::abbreviated: return icu::DateFormat::kMedium;
    case LocalCalendar::Style::complete: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

}  // namespace

LocalCalendar::LocalCalendar(std::string timeZone, std::string locale)
    : zone_(std::move(timeZone)), locale_(std::move(locale)), parts_(std::make_unique<Parts>()) {
    if (locale_.empty()) locale_ = currentLocaleIdentifier();
    parts_->locale = makeLocale(locale_);
    if (zone_.empty()) {
        // The detected name is stored in zone_, so copies are built for this same zone even if the
        // host's setting has changed since.
        parts_->zone.reset(icu::TimeZone::detectHostTimeZone());
        icu::UnicodeString id;
        parts_->zone->getID(id);
        id.toUTF8String(zone_);
    } else {
        // ICU answers an unknown name with a zone that behaves like GMT, not with null; zone_
        // keeps the name as given.
        parts_->zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone_)));
    }
    UErrorCode status = U_ZERO_ERROR;
    parts_->calendar.reset(icu::Calendar::createInstance(*parts_->zone, parts_->locale, status));
    if (U_FAILURE(status) || !parts_->calendar) {
        // The failed status has to be reset, or the second createInstance would give up at once.
        status = U_ZERO_ERROR;
        parts_->calendar.reset(
            icu::Calendar::createInstance(*parts_->zone, icu::Locale::getRoot(), status));
    }
    // Lenient lets minute 75 carry into the next hour. For Europe/Paris in 2026, 02:30 on 29 March
    // doesn't exist and becomes 03:00, while 02:30 on 25 October occurs twice and means the
    // earlier, summer-time one.
    parts_->calendar->setLenient(true);
    parts_->calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    parts_->calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

LocalCalendar::LocalCalendar(const LocalCalendar& other) : LocalCalendar(other.zone_, other.locale_) {}

LocalCalendar& LocalCalendar::operator=(const LocalCalendar& other) {
    if (this != &other) {
        // The copy is built in full before a member changes, so an exception there leaves this
        // object as it was.
        LocalCalendar copy(other);
        zone_ = std::move(copy.zone_);
        locale_ = std::move(copy.locale_);
        parts_ = std::move(copy.parts_);
    }
    return *this;
}

LocalCalendar::~LocalCalendar() = default;

double LocalCalendar::startOfDay(double moment) const {
    icu::Calendar& c = *parts_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.clear();
    c.setTime(moment * 1000.0, status);
    const int32_t year = c.get(UCAL_EXTENDED_YEAR, status);
    const int32_t dayOfYear = c.get(UCAL_DAY_OF_YEAR, status);
    if (U_FAILURE(status)) return moment;
    // Clearing drops the time of day, and unset time fields count as midnight: in UTC, 1797516000
    // (17 December 2026, 14:00) reads as day 351 of 2026 and gives 1797465600.
    c.clear();
    c.set(UCAL_EXTENDED_YEAR, year);
    c.set(UCAL_DAY_OF_YEAR, dayOfYear);
    // A day that starts inside a gap starts at the gap's end.
    const UDate start = c.getTime(status);
    return U_SUCCESS(status) ? start / 1000.0 : moment;
}

std::optional<double> LocalCalendar::addDays(double moment, int days) const {
    icu::Calendar& c = *parts_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.clear();
    c.setTime(moment * 1000.0, status);
    // Adding to the date field keeps the wall clock time: noon on 28 March 2026 in Paris plus one
    // day is only 23 hours later. Negative counts go back.
    c.add(UCAL_DATE, days, status);
    const UDate result = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return result / 1000.0;
}

std::optional<double> LocalCalendar::timeOnDay(double day, int hour, int minute) const {
    icu::Calendar& c = *parts_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.clear();
    c.setTime(day * 1000.0, status);
    const int32_t year = c.get(UCAL_EXTENDED_YEAR, status);
    const int32_t dayOfYear = c.get(UCAL_DAY_OF_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    c.clear();
    c.set(UCAL_EXTENDED_YEAR, year);
    c.set(UCAL_DAY_OF_YEAR, dayOfYear);
    // Hour 23 with minute 75 gives 00:15 on the next day.
    c.set(UCAL_HOUR_OF_DAY, hour);
    c.set(UCAL_MINUTE, minute);
    c.set(UCAL_SECOND, 0);
    c.set(UCAL_MILLISECOND, 0);
    const UDate result = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return result / 1000.0;
}

std::optional<LocalCalendar::DayParts> LocalCalendar::dayParts(double moment) const {
    icu::Calendar& c = *parts_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.clear();
    c.setTime(moment * 1000.0, status);
    DayParts parts;
    parts.year = c.get(UCAL_EXTENDED_YEAR, status);
    // ICU numbers months from 0, but weekdays from 1.
    parts.month = c.get(UCAL_MONTH, status) + 1;
    parts.day = c.get(UCAL_DATE, status);
    parts.weekday = c.get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    return parts;
}

std::optional<double> LocalCalendar::startOfMonth(double moment) const {
    icu::Calendar& c = *parts_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.clear();
    c.setTime(moment * 1000.0, status);
    const int32_t year = c.get(UCAL_EXTENDED_YEAR, status);
    const int32_t month = c.get(UCAL_MONTH, status);
    if (U_FAILURE(status)) return std::nullopt;
    c.clear();
    c.set(UCAL_EXTENDED_YEAR, year);
    c.set(UCAL_MONTH, month);
    c.set(UCAL_DATE, 1);
    const UDate start = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return start / 1000.0;
}

std::optional<int> LocalCalendar::daysInMonth(double moment) const {
    icu::Calendar& c = *parts_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    c.clear();
    c.setTime(moment * 1000.0, status);
    // The maximum for this very month: 28 in February 2026, 29 in February 2028.
    const int32_t days = c.getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status) || days <= 0) return std::nullopt;
    return days;
}

std::string LocalCalendar::formatMonthYear(double moment) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(parts_->locale, status));
    // The skeleton only names the wanted fields; the generator returns them in the locale's own
    // order and punctuation.
    if (U_SUCCESS(status) && generator)
        pattern = generator->getBestPattern(icu::UnicodeString("MMMMy"), status);
    if (U_FAILURE(status) || pattern.isEmpty()) {
        status = U_ZERO_ERROR;
        pattern = icu::UnicodeString("MMMM y");
    }
    icu::SimpleDateFormat formatter(pattern, parts_->locale, status);
    if (U_FAILURE(status)) return {};
    // Without this the formatter would use the default zone: 1798761600 is January 2027 in UTC but
    // still December 2026 in New York.
    formatter.setTimeZone(*parts_->zone);
    icu::UnicodeString text;
    formatter.format(moment * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string LocalCalendar::format(double moment, Style date, Style time) const {
    if (date == Style::none && time == Style::none) return {};
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(toICUStyle(date), toICUStyle(time), parts_->locale));
    if (!formatter) return {};
    formatter->setTimeZone(*parts_->zone);
    icu::UnicodeString text;
    formatter->format(moment * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace pelmora
