#pragma once
// Text layout for the model's computations. The model has no layout engine of its own; the
// renderer provides one that sets the text exactly as it draws it.

#include "model/TextStyle.h"

namespace pelmora {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The height of the whole text set in its style at page scale, wrapped within
    // `constraintWidth` with no limit on the height.
    virtual double measureHeight(const TextContent& text, double constraintWidth) const = 0;
};

}  // namespace pelmora
