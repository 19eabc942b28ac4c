#pragma once
// A written carousel: one slide per page (the hook first, the call to action last), with the
// caption and hashtags of the post. It has no file form of its own.

#include <string>
#include <vector>

#include "model/Hashing.h"
#include "model/Uuid.h"

namespace pelmora {

struct CarouselScript {
    // One page's words.
    struct Slide {
        Uuid id;
        std::string title;  // the headline
        std::string text;   // the body, may be empty

        bool operator==(const Slide&) const = default;
    };

    std::vector<Slide> slides;  // in page order
    std::string caption;
    std::vector<std::string> hashtags;

    bool operator==(const CarouselScript&) const = default;
};
PELMORA_HASH(CarouselScript::Slide)
PELMORA_HASH(CarouselScript)

}  // namespace pelmora
