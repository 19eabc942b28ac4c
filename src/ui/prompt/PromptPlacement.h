#pragma once
// Where a prompt bar stands and what each place asks of it: the context its requests are
// placed by, the layout (prominent on the home screen's main page, compact elsewhere), the
// modes the prominent layout offers as chips, and the margin under it.

#include <string_view>
#include <vector>

#include "model/Workspace.h"
#include "state/Requests.h"

namespace pelmora {

// Where a bar stands; compared for equality only.
enum class PromptContext { home, design, montage };

// The four places that show a bar.
enum class PromptPlace { design, montage, homeMedia, homeMain };

struct PromptPlacement {
    PromptContext context = PromptContext::home;
    bool prominent = false;
    // The chips of the prominent layout, in order; the compact layout offers every mode.
    std::vector<PromptMode> modes;
    int bottomMargin = 0;
    // Widest the prominent box grows (leading-aligned); 0 for no limit.
    int maxWidth = 0;
};

// The modes the home screen's main bar offers for its mode: a design gives image and
// sticker, the montage (and any other) video, voice and music.
std::vector<PromptMode> homeModes(Workspace homeMode);

// The placement of a place; the home screen's main bar takes its modes from `homeMode`.
PromptPlacement placementOf(PromptPlace place, Workspace homeMode = Workspace::design);

// The objectName of the bar state kept for a place.
std::string_view placeKey(PromptPlace place);

}  // namespace pelmora
