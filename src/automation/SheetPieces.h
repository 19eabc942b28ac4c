#pragma once
// The pieces of the sample sheets: a 1920 × 960 one-clip project, the centred sample title,
// the preset card and full-frame gradient clips; and the sheets' shared drawing (the dark
// ground, the cell stills and the row labels).

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/Clip.h"
#include "model/Layer.h"
#include "model/Project.h"

class QPainter;

namespace pelmora {

namespace Seed {

// The overlay clips on one new overlay track (none: no such track); the main track holds
// the main clips.
Project makeSheetProject(std::vector<Clip> overlayClips, std::vector<Clip> mainClips = {});
// A heavy white 150-point title with a thin black outline, centred on the sheet project.
Layer makeSampleTitle(const std::string& text);
// The sample title "Pelmora".
Layer makeProductTitle();
// A rounded 640 × 400 gradient card in the middle of the sheet project.
Layer makePresetCard();
// A 2 s clip of a full-frame gradient rectangle.
Clip makeGradientClip(const std::string& name, RGBA from, RGBA to);

}  // namespace Seed

namespace Shots {

// An empty sheet of the size, in the sheets' dark colour; none when a side is not positive.
std::optional<QImage> makeSheet(int width, int height);
// The project's still at the time (longest side `maxSide`), or none.
std::optional<QImage> renderSheetStill(const Project& project, double time, double maxSide);
// A row label: semibold white 18-point text laid out into a box `width` × 30, its top-left
// corner at (x, top).
void drawSheetLabel(QPainter& painter, const std::string& label, double width, double x,
                    double top);

}  // namespace Shots

}  // namespace pelmora
