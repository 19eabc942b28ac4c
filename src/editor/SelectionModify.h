#pragma once
// The ways of changing a pixel selection, named by these raw values in the menus and the agent's
// tools.

#include "model/JsonRecord.h"

namespace pelmora {

enum class SelectionModify { expand, contract, feather, smooth, border };
PELMORA_ENUM_NAMES(SelectionModify, expand, contract, feather, smooth, border)

}  // namespace pelmora
