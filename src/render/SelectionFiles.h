#pragma once
// The PNG files of pictures whose selection was erased or rebuilt from its surroundings, as the
// pixel tools store them. Any thread.

#include <optional>
#include <string>

#include <QImage>

namespace pelmora {

// encodePNG of eraseSelection's picture; none when it gives none.
std::optional<std::string> eraseSelectionToPNG(const QImage& picture, const QImage& mask);
// encodePNG of inpaintSelection's picture, the same bytes, most of them made while the fill
// runs (the rows without a selected pixel cannot change); none when the fill gives none.
std::optional<std::string> inpaintSelectionToPNG(const QImage& picture, const QImage& mask);

}  // namespace pelmora
