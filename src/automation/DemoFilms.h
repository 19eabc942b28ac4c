#pragma once
// Small purpose-built video projects of the screenshot scenes: one block or caption look on a
// gradient ground, the reels of all blocks and looks, a talking-head project with karaoke
// captions and a "behind the subject" word over a video; and the fixed carousel script of
// the carousel scenes. Builders return plain values and store nothing; each call makes new ids.

#include <optional>
#include <utility>
#include <vector>

#include "model/Asset.h"
#include "model/BlockContent.h"
#include "model/CarouselScript.h"
#include "model/Clip.h"
#include "model/Layer.h"
#include "model/LayerContent.h"
#include "model/Project.h"
#include "model/TextStyle.h"

namespace pelmora::Seed {

struct FilmAndClip {
    Project project;
    Clip clip;  // the featured clip, as it is in the project
};

// A clip of the layer with the plain defaults (speed 1, volume 1, no motion or transition).
Clip makePlainClip(Layer layer, double start, double duration);
// A format made on the spot: `symbol` "film", prefers video.
CanvasFormat makeFilmFormat(std::string id, std::string name, double width, double height);
// The gradient ground of the demo films, over the whole canvas.
Layer makeGroundLayer(double width, double height);

// Text sizes of a block on a canvas: `unit` and `maxWidth` by kind and orientation.
BlockContent makeDemoBlock(BlockKind kind, double width, double height);
// How long a block film lasts: 4.8 s unless the kind takes its own time.
double blockFilmDuration(BlockKind kind);

FilmAndClip makeBlockFilm(BlockKind kind, double width, double height);
// The fifteen blocks one after the other on one track, 0.15 s apart, from 0.3 s.
Project makeBlocksReelProject(double width, double height);

// "This saved me 40 hours", word i from a + b·i for 0.85·b; "40" is the key word.
std::vector<CaptionWord> makeSampleWords(double a, double b);
Clip makeCaptionLookClip(CaptionPreset preset, double width, double height, double start,
                         double duration);
FilmAndClip makeCaptionLookFilm(CaptionPreset preset, double width, double height);
Project makeCaptionLooksProject(double width, double height);

// The talk title's style (size left at its default).
TextStyle makeTalkTitleStyle();
Project makeTalkProject(double width, double height);

// A word behind the subject of a video asset. Nothing for an asset that is not a video with a
// picture size and a duration.
std::optional<FilmAndClip> makeBehindProject(const Asset& asset, double start, double length,
                                             const std::string& word);

// The carousel of the carousel scenes, built once.
const CarouselScript& fiveMistakesScript();

}  // namespace pelmora::Seed
