/*
 * Converts between moments and ISO 8601 text, and carries that text into and out of JSON. to_json
 * writes through toISO8601 and from_json reads through parseISO8601, turning an empty result into
 * an exception. Writing drops the fraction, so a date with one does not compare equal after a
 * round trip.
 */
#include "model/Date.h"

#include "model/Json.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

namespace pelmora {

Date Date::now() {
    auto t = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(t).count()};
}

std::string Date::toISO8601() const {
    // floor goes to the earlier second before 1970 too: -0.5 becomes 23:59:59 on 1969-12-31. An
    // infinite or NaN value is written as 1970-01-01.
    double s = std::isfinite(secondsSince1970) ? std::floor(secondsSince1970) : 0;
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}Z", tm.tm_year + 1900,
                       tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::optional<Date> Date::parseISO8601(std::string_view text) {
    // Accepts digits only, so a sign or blank inside a field fails.
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        if (at + n > text.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (text.size() < 20 || !digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo) ||
        text[7] != '-' || !digits(8, 2, d) || text[10] != 'T' || !digits(11, 2, h) ||
        text[13] != ':' || !digits(14, 2, mi) || text[16] != ':' || !digits(17, 2, s))
        return std::nullopt;
    // Second 60 is let through for leap seconds; timegm carries it into the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    int offset = 0;
    std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh, om;
        if (!digits(20, 2, oh) || !digits(23, 2, om)) return std::nullopt;
        // Minutes ahead of UTC are positive and subtracted at the end: 05:05 at +02:00 gives 7200
        // and so 03:05 UTC.
        offset = (oh * 60 + om) * 60 * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, where mktime would apply the local time zone.
    std::time_t t = timegm(&tm);
    return Date{static_cast<double>(t) - offset};
}

void to_json(Json& j, const Date& v) {
    j = v.toISO8601();
}

void from_json(const Json& j, Date& v) {
    if (!j.is_string()) json::throwTypeMismatch("String", j);
    auto d = Date::parseISO8601(j.get_ref<const std::string&>());
    if (!d) throw JsonDecodeError("Expected date string to be ISO8601-formatted.");
    v = *d;
}

PELMORA_DEFINE_HASH(Date, secondsSince1970)

}  // namespace pelmora
