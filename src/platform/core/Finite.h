#pragma once
// One test for "a number we can compute with": usable where std::isfinite's overloads can't be
// named (as a predicate) and on doubles built from floats or integers alike.

#include <cmath>

namespace pelmora {

inline bool finite(double v) {
    return std::isfinite(v);
}

}  // namespace pelmora
