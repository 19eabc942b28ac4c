// The ruler guides of a page.

#include <algorithm>
#include <cmath>

#include "model/Design.h"

namespace pelmora {

std::optional<Uuid> Design::addGuide(PageGuide::Axis axis, double position) {
    if (!std::isfinite(position)) return std::nullopt;
    if (!guides) guides.emplace();
    // std::round takes halves away from zero: 10.5 gives 11, -10.5 gives -11.
    guides->push_back(PageGuide{Uuid::random(), axis, std::round(position)});
    return guides->back().id;
}

void Design::removeGuide(const Uuid& guideID) {
    if (!guides) return;
    std::erase_if(*guides, [&](const PageGuide& guide) { return guide.id == guideID; });
    if (guides->empty()) guides.reset();
}

}  // namespace pelmora
