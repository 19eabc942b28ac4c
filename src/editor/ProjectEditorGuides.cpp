// Moving a page's ruler guides; adding, removing and clearing them are changes of the page
// made inside the canvas's own edits.

#include <cmath>

#include "editor/ProjectEditor.h"

namespace pelmora {

void ProjectEditor::moveGuide(const Uuid& guideID, double position, bool live) {
    const std::size_t index = findCurrentDesignIndex();
    const auto body = [&](Project& p) {
        // A position that is not a finite number is refused with the edit as a whole.
        if (index >= p.designs.size()) return;
        const std::optional<std::vector<PageGuide>>& guides = p.designs[index].guides;
        if (!guides) return;
        for (std::size_t g = 0; g < guides->size(); ++g) {
            if ((*guides)[g].id != guideID) continue;
            p.designs.edit(
                index, [&](Design& page) { (*page.guides)[g].position = std::round(position); });
            return;
        }
    };
    if (live) {
        editProjectLive(body);
    } else {
        editProject("Move guide", body);
    }
}

}  // namespace pelmora
