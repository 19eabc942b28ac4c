#include "psd/PSDStyles.h"

namespace pelmora::PSDStyles {

std::optional<std::pair<Effects, std::vector<std::string>>> decodeEffects(const PSDBlocks&,
                                                                          double) {
    // Layer styles come in with their layers' pixels until they can be read.
    return std::nullopt;
}

}  // namespace pelmora::PSDStyles
