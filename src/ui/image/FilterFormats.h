#pragma once
// The value texts of a smart filter card's two sliders, chosen by the upper end of the
// slider's range: the main one "%.2f" up to 1, "%.1f" up to 12 and a whole number cut toward
// zero above; the second one "%.2f" up to 2 and whole above.

#include <string>

namespace pelmora {

std::string formatFilterAmount(double value, double upper);
std::string formatFilterRadius(double value, double upper);

}  // namespace pelmora
