#pragma once
// How a new pixel selection is applied to the current one. The editor only stores the mode;
// combining masks belongs to the rendering code.

#include "model/Json.h"

namespace pelmora {

enum class SelectionMode { replace, add, subtract, intersect };
PELMORA_ENUM_NAMES(SelectionMode, replace, add, subtract, intersect)

}  // namespace pelmora
