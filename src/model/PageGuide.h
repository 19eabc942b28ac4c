#pragma once
// A ruler guide of a design page: a vertical line x = position or a horizontal line
// y = position, in page points.

#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

struct PageGuide {
    enum class Axis { vertical, horizontal };

    Uuid id;
    Axis axis = Axis::vertical;
    double position = 0;

    bool operator==(const PageGuide&) const = default;
};

template <>
struct EnumNames<PageGuide::Axis> {
    static constexpr std::string_view typeName = "Axis";
    static constexpr auto values = std::to_array<std::string_view>({"vertical", "horizontal"});
};

void to_json(Json& j, const PageGuide& v);
void from_json(const Json& j, PageGuide& v);
// The axis is fed by its raw text, so the hash does not depend on case order.
void hashInto(Hasher& h, const PageGuide& v);

}  // namespace pelmora
