#pragma once
// A size or a span the shot run takes from its environment instead of a scene's own: the
// process tests run the heavy scenes small and their exports short, as under the sanitizers
// their time goes by their pixels and frames.

#include <optional>

namespace pelmora::Shots {

// The whole number (of pixels, of seconds) the variable `name` holds when it lies from `least`
// to `most`;
// none when it is unset, not a whole number or out of that range (the scene's own size then).
std::optional<int> shotSizeOverride(const char* name, int least, int most);

}  // namespace pelmora::Shots
