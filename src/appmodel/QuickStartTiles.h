#pragma once
// What each one-step start shows on its tile (title, subtitle, symbol, the two colours of its
// gradient), and the tiles offered for each home mode.

#include <array>
#include <string_view>
#include <vector>

#include "appmodel/QuickStartSteps.h"
#include "model/RGBA.h"
#include "model/Workspace.h"

namespace pelmora {

std::string_view getTitle(QuickStart start);
std::string_view getSubtitle(QuickStart start);
std::string_view getSymbol(QuickStart start);
// The gradient's ends, first then second.
std::array<RGBA, 2> getColors(QuickStart start);

namespace QuickStarts {

// The tiles of a home mode: six for the montage, five for design and 3D.
std::vector<QuickStart> forWorkspace(Workspace homeMode);

}  // namespace QuickStarts

}  // namespace pelmora
