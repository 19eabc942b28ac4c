// The publishing schedule: which day and time of day each video of a series goes out.

#include <algorithm>
#include <charconv>
#include <string_view>

#include "factory/FactoryBatch.h"
#include "platform/calendar/LocalCalendar.h"

namespace pelmora {

namespace {

// The decimal integers among the pieces of `text` split at ":", in order; other pieces dropped.
std::vector<int> readClockNumbers(std::string_view text) {
    std::vector<int> numbers;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t colon = text.find(':', from);
        if (colon == std::string_view::npos) colon = text.size();
        const std::string_view piece = text.substr(from, colon - from);
        int value = 0;
        if (!piece.empty()) {
            const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (error == std::errc() && end == piece.data() + piece.size()) numbers.push_back(value);
        }
        from = colon + 1;
    }
    return numbers;
}

}  // namespace

Date FactoryBatch::computePublishDate(const FactoryBatch& batch, int index,
                                      const LocalCalendar& calendar) {
    const int perDayUsed = batch.perDay < 1 ? 1 : batch.perDay;
    std::string_view timeText = "12:00";
    if (!batch.times.empty()) {
        const int slotCount = batch.perDay < 1
                              ? 1
                              : std::min(batch.perDay, static_cast<int>(batch.times.size()));
        // The place within its day picks the time, so each day starts at the first time and
        // the videos of a day go out in order.
        timeText = batch.times[static_cast<std::size_t>((index % perDayUsed) % slotCount)];
    }
    const std::vector<int> numbers = readClockNumbers(timeText);
    const int hour = numbers.size() > 0 ? numbers[0] : 12;
    const int minute = numbers.size() > 1 ? numbers[1] : 0;

    const double start = batch.startDate.secondsSince1970;
    const double day = calendar.addDays(start, index / perDayUsed).value_or(start);
    return Date{calendar.timeOnDay(day, hour, minute).value_or(day)};
}

}  // namespace pelmora
