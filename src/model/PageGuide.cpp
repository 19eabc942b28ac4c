/*
 * Converts a page guide to and from JSON and hashes it, member by member. The three functions name
 * the same members by hand, so a new one has to be added to each.
 */
#include "model/PageGuide.h"

#include "model/Json.h"

namespace pelmora {

void to_json(Json& j, const PageGuide& v) {
    j = Json::object();
    json::writeMember(j, "id", v.id);
    json::writeMember(j, "axis", v.axis);
    json::writeMember(j, "position", v.position);
}

void from_json(const Json& j, PageGuide& v) {
    json::requireObject(j);
    json::readMember(j, "id", v.id);
    json::readMember(j, "axis", v.axis);
    json::readMember(j, "position", v.position);
}

void hashInto(Hasher& h, const PageGuide& v) {
    hashMember(h, v.id);
    h.combine(getRawValue(v.axis));
    h.combine(v.position);
}

}  // namespace pelmora
