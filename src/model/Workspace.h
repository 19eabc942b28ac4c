#pragma once
// The workspace a project opens in.

#include "model/JsonRecord.h"

namespace pelmora {

enum class Workspace { design, montage, scene3D };
PELMORA_ENUM_NAMES(Workspace, design, montage, scene3D)

}  // namespace pelmora
