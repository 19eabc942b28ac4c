#pragma once
// Days and times of day in a time zone, and dates written in a locale's styles, over ICU.
// The zone and the locale are given (tests fix them); empty ones mean the user's own (the TZ
// environment variable and the locale variables). Copies are independent; not thread-safe per
// instance, so each thread keeps its own.

#include <memory>
#include <optional>
#include <string>

namespace pelmora {

class LocalCalendar {
public:
    // How a date or a time of day is written, as the locale's ICU styles: abbreviated is the
    // medium style ("Dec 17, 2026"), shortened the short one ("9:00 AM"), complete the full one.
    enum class Style { none, shortened, abbreviated, complete };

    // `timeZone`: an Olson name ("Europe/Paris"); `locale`: a language tag ("en-US").
    explicit LocalCalendar(std::string timeZone = {}, std::string locale = {});
    LocalCalendar(const LocalCalendar& other);
    LocalCalendar& operator=(const LocalCalendar& other);
    ~LocalCalendar();

    // The user's zone and locale.
    static LocalCalendar current() { return LocalCalendar(); }

    // Times are seconds since 1970 UTC.
    // The first moment of the calendar day holding `moment`.
    double startOfDay(double moment) const;
    // `days` calendar days later (a day across a daylight-saving change is still one day),
    // same time of day; none when the calendar cannot add them.
    std::optional<double> addDays(double moment, int days) const;
    // On the day of `day`, the time hour:minute:00. A time skipped by a daylight-saving change
    // moves forward to the first time after the gap; a time that occurs twice takes the first.
    // Values out of the clock's range carry into the next hour or day. None when the calendar
    // gives no date.
    std::optional<double> timeOnDay(double day, int hour, int minute) const;

    // The year, month (1...12), day of the month (1...31) and weekday (1 Sunday ... 7 Saturday)
    // of the calendar day holding `moment`; none when the calendar gives none.
    struct DayParts {
        int year = 0;
        int month = 0;
        int day = 0;
        int weekday = 0;
    };
    std::optional<DayParts> dayParts(double moment) const;
    // The first moment of the first day of the month holding `moment`.
    std::optional<double> startOfMonth(double moment) const;
    // The number of days of the month holding `moment`.
    std::optional<int> daysInMonth(double moment) const;
    // The month's wide name and the year in the locale's default digits ("December 2026").
    std::string formatMonthYear(double moment) const;
    // The moment written with the date style and the time style (either may be none).
    std::string format(double moment, Style date, Style time) const;

    const std::string& timeZoneID() const { return zone_; }
    const std::string& localeID() const { return locale_; }

private:
    struct Parts;
    std::string zone_;
    std::string locale_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace pelmora
