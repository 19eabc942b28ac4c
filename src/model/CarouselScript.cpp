/*
 * Defines the hashes of a carousel script and its slides over their listed fields.
 */
#include "model/CarouselScript.h"

namespace pelmora {

PELMORA_DEFINE_HASH(CarouselScript::Slide, id, title, text)
PELMORA_DEFINE_HASH(CarouselScript, slides, caption, hashtags)

}  // namespace pelmora
