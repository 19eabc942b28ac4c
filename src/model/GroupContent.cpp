/*
 * Writes a group's two flags to JSON, reads them back with defaults and hashes them.
 */
#include "model/GroupContent.h"

#include "model/Json.h"

namespace pelmora {

void to_json(Json& j, const GroupContent& v) {
    j = Json::object();
    json::writeMember(j, "passThrough", v.passThrough);
    json::writeMember(j, "collapsed", v.collapsed);
}

void from_json(const Json& j, GroupContent& v) {
    json::requireObject(j);
    // Supplies the fallbacks from the struct's own initializers, so a default changed there also
    // applies when reading.
    const GroupContent neutral;
    json::readMemberOr(j, "passThrough", v.passThrough, neutral.passThrough);
    json::readMemberOr(j, "collapsed", v.collapsed, neutral.collapsed);
}

PELMORA_DEFINE_HASH(GroupContent, passThrough, collapsed)

}  // namespace pelmora
