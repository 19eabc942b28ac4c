#pragma once
// The categories under which the create screen offers formats.

#include <array>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/Workspace.h"

namespace pelmora {

enum class CreateCategory {
    forYou,
    social,
    video,
    photo,
    print,
    presentation,
    brand,
    custom,
    importFile,
};
PELMORA_ENUM_NAMES(CreateCategory, forYou, social, video, photo, print, presentation, brand, custom,
                   importFile)

std::string_view getBaseTitle(CreateCategory category);
// The title shown in a workspace: the montage calls `video` "All formats" and `importFile`
// "Open a video", the design workspace calls `importFile` "Open a picture".
std::string_view getTitle(CreateCategory category, Workspace workspace);
std::string_view getSymbol(CreateCategory category);
// The two ends of the gradient drawn behind the category's symbol, first then second.
std::array<RGBA, 2> getGradientColors(CreateCategory category);
// The categories the create screen lists in a workspace (no `video` outside the montage).
std::vector<CreateCategory> listForWorkspace(Workspace workspace);

}  // namespace pelmora
