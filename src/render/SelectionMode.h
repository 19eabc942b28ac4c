#pragma once
// How a new pixel selection is applied to the current one. The editor stores the mode; the masks
// are combined here.

#include <optional>

#include <QImage>
#include <Qt>

#include "model/JsonRecord.h"

namespace pelmora {

enum class SelectionMode { replace, add, subtract, intersect };
PELMORA_ENUM_NAMES(SelectionMode, replace, add, subtract, intersect)

// Shift and Option (Alt) held: intersect; Shift only: add; Option only: subtract; neither: the
// current mode.
SelectionMode fromModifiers(Qt::KeyboardModifiers modifiers, SelectionMode current);

// The new grey mask applied to the old one in the mode: replace gives the new mask, add the
// per-pixel maximum, subtract old × (1 - new), intersect the per-pixel minimum. Without an old
// mask, or when the sizes differ, the masks are never mixed: subtract gives nothing (an empty
// selection), the other modes the new mask. Nothing for a null new mask.
std::optional<QImage> combine(SelectionMode mode, const std::optional<QImage>& oldMask,
                              const QImage& newMask);

}  // namespace pelmora
