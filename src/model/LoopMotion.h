#pragma once
// The motions a clip repeats for as long as it is on screen.

#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

// `float_` is written "float" (the plain name is a keyword).
enum class LoopMotion {
    none,
    pulse,
    float_,
    shake,
    swing,
    heartbeat,
    jelly,
    flicker,
    wave,
    rainbow,
    spin,
};

template <>
struct EnumNames<LoopMotion> {
    static constexpr std::string_view typeName = "LoopMotion";
    static constexpr auto values =
        std::to_array<std::string_view>({"none", "pulse", "float", "shake", "swing", "heartbeat",
                                         "jelly", "flicker", "wave", "rainbow", "spin"});
};

std::string_view getTitle(LoopMotion loop);

}  // namespace pelmora
