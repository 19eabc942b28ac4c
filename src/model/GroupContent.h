#pragma once
// The payload of a group layer. Its frame, opacity, blend mode and the like are those of
// the layer; its members are the layers whose parentID names it.

#include "model/JsonRecord.h"

namespace pelmora {

struct GroupContent {
    // Members act on everything under the group instead of being composited as one picture.
    bool passThrough = true;
    bool collapsed = false;  // folded in the layers list
    bool operator==(const GroupContent&) const = default;
};
// Both keys are always written; an absent key reads as its neutral value.
void to_json(Json& j, const GroupContent& v);
void from_json(const Json& j, GroupContent& v);
PELMORA_HASH(GroupContent)

}  // namespace pelmora
