#pragma once
// The subject of a picture: its matte (what the montage tucks behind-subject clips under) and
// the subject cut out of the picture with it.
//
// The matte comes from the installed maker (RenderSeams::subjectMatte); until one is
// installed no picture has a subject, so behind-subject clips stay in front.

#include <optional>

#include "platform/imaging/Image.h"

namespace pelmora {

struct SubjectMatte {
    // The grey matte of the picture within the rectangle (white on the subject), or none when
    // no subject is found. Any thread.
    static std::optional<Image> makeMatte(const Image& picture, const ImageRect& rect);
    // The picture cropped to the rectangle and kept only where the matte's red is white: the
    // subject alone on a clear background.
    static Image cutOut(const Image& picture, const Image& matte, const ImageRect& rect);
};

}  // namespace pelmora
