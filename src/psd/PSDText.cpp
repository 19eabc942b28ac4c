#include "psd/PSDText.h"

namespace pelmora::PSDText {

std::optional<PSDTextLayer> readTextLayer(PSDByteView, const Rect&) {
    // Type layers come in as pixels until live text can be read.
    return std::nullopt;
}

}  // namespace pelmora::PSDText
