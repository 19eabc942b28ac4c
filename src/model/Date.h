#pragma once
// A moment in time, seconds since 1970-01-01 UTC. In the data folder's files a date is
// ISO 8601 text in UTC with whole seconds ("2026-12-14T05:05:10Z").

#include <optional>
#include <string>
#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

struct Date {
    double secondsSince1970 = 0;

    static Date now();
    // Whole seconds, fraction dropped.
    std::string toISO8601() const;
    // "YYYY-MM-DDTHH:MM:SSZ" or with a "+HH:MM"/"-HH:MM" offset; none for anything else.
    static std::optional<Date> parseISO8601(std::string_view text);

    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

void to_json(Json& j, const Date& v);
void from_json(const Json& j, Date& v);
PELMORA_HASH(Date)

}  // namespace pelmora
