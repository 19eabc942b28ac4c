#pragma once
// What each of the nine caption looks means as data: the text style it gives on a canvas, the
// colour of the spoken word, the rectangle a caption occupies, and what changes in a caption
// clip when its look changes. Drawing the looks is the caption renderer's work.
//
// W and H are the project canvas's width and height; sizes are fractions of H, also on
// landscape canvases (W > 1.2 H). Colours are exact quotients of 255.

#include <string>

#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/LayerContent.h"
#include "model/RGBA.h"
#include "model/TextStyle.h"

namespace pelmora {

// The styled looks (pill, neon, gradient, slam): each brings a text style of its own that
// replaces the caption's style when the look changes.
bool isStyledLook(CaptionPreset look);

// The caption's words joined with single spaces: its text and its layer's name.
std::string joinWords(const CaptionContent& content);

// The text style of the look on a W x H canvas.
TextStyle makeCaptionStyle(CaptionPreset look, double W, double H);
// The colour of the spoken word.
RGBA makeCaptionActiveColor(CaptionPreset look);
// The standard caption rectangle: the lower band of a landscape canvas, else a band at 0.66 H
// with side margins of 0.12 W on tall canvases (H > 1.3 W) and 0.06 W otherwise.
Rect makeCaptionRect(double W, double H);
// The caption rectangle of the look, given the font size its style has on that canvas: the
// standard one, fitted around slam's huge word for slam.
Rect makeCaptionFrame(CaptionPreset look, double W, double H, double fontSize);
// The rectangle kept at its x and width, at least 2.4 font sizes tall (at most the canvas),
// centred where it was and held inside the canvas.
Rect fitSlamFrame(const Rect& rect, double fontSize, double W, double H);
// Changes the clip's caption to the look: a clip that shows no caption, or already has the
// look, stays as it is. Changing to or from a styled look replaces the style (keeping its
// alignment, and its size unless slam is involved) and the spoken word's colour; going to
// slam shows one word a line in a frame fitted to it; leaving slam restores the standard band
// height and a line of at least 5 words.
void applyCaptionLook(CaptionPreset look, Clip& clip, double W, double H);

// Flips the key flag of the clip's caption word at `index` (unset when it was true, true when it
// was unset or false); nothing for a clip without captions or an index out of range.
void toggleKeyWord(Clip& clip, std::int64_t index);

}  // namespace pelmora
