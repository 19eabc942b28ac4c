#pragma once
// How the selected layers of a page are lined up with each other or the page, and moved in
// the stack among their siblings.

#include <string_view>

namespace pelmora {

enum class AlignMode { left, centerHorizontally, right, top, centerVertically, bottom };

// The label of the align button.
std::string_view getTitle(AlignMode mode);

// Bring to front, bring forward, send backward, send to back.
enum class ArrangeKind { front, forward, backward, back };

}  // namespace pelmora
