#include "editor/FiniteGuard.h"

#include <algorithm>
#include <vector>

#include "model/CowVectorJson.h"
#include "model/Json.h"

namespace pelmora {
namespace {

// The project file's own rule: whatever its encoder refuses is not finite.
template <class T>
bool encodes(const T& value) {
    try {
        (void)json::encode(value);
        return true;
    } catch (const JsonEncodeError&) {
        return false;
    }
}

// The element of `before` that `element` may have been changed from: the one at the same
// place when it has the same id, else the first with that id.
template <class T>
const T* findCounterpart(const CowVector<T>& before, std::size_t index, const T& element) {
    if (index < before.size() && before[index].id == element.id) return &before[index];
    for (const T& candidate : before)
        if (candidate.id == element.id) return &candidate;
    return nullptr;
}

// Every element of `after` that is not one of `before`'s own (shared) elements passes
// `check(element, counterpart or null)`.
template <class T, class Check>
bool admitsList(const CowVector<T>& before, const CowVector<T>& after, Check&& check) {
    std::vector<const T*> known;  // before's elements, sorted, once an element moved
    bool sorted = false;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const T* element = &after[i];
        if (i < before.size() && element == &before[i]) continue;
        if (!sorted) {
            known.reserve(before.size());
            for (const T& e : before) known.push_back(&e);
            std::sort(known.begin(), known.end());
            sorted = true;
        }
        if (std::binary_search(known.begin(), known.end(), element)) continue;
        if (!check(*element, findCounterpart(before, i, *element))) return false;
    }
    return true;
}

bool admitsDesign(const Design& page, const Design* before) {
    Design shell = page;
    shell.layers.clear();
    if (!encodes(shell)) return false;
    if (!before) return encodes(page.layers);
    return admitsList(before->layers, page.layers,
                      [](const Layer& layer, const Layer*) { return encodes(layer); });
}

bool admitsTrack(const Track& track, const Track* before) {
    Track shell = track;
    shell.clips.clear();
    if (!encodes(shell)) return false;
    if (!before) return encodes(track.clips);
    return admitsList(before->clips, track.clips,
                      [](const Clip& clip, const Clip*) { return encodes(clip); });
}

}  // namespace

bool FiniteGuard::admits(const Project& before, const Project& after) {
    // Everything but the pages and the tracks, which are looked at element by element.
    Project shell = after;
    shell.designs.clear();
    shell.timeline.tracks.clear();
    if (after.scenes == before.scenes) shell.scenes.reset();
    if (!encodes(shell)) return false;
    return admitsList(before.designs, after.designs, admitsDesign) &&
           admitsList(before.timeline.tracks, after.timeline.tracks, admitsTrack);
}

bool FiniteGuard::admits(const Project& project) {
    return encodes(project);
}

}  // namespace pelmora
