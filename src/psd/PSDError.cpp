/*
 * Maps each error case to a fixed English sentence, which errorDescription and what both return.
 */
#include "psd/PSDError.h"

namespace pelmora {

namespace {

constexpr const char* messageOf(PSDError::Case c) {
    switch (c) {
    case PSDError::notPSD: return "This isn't a Photoshop file.";
    case PSDError::truncated:
        return "The Photoshop file could not be read. It may be damaged or incomplete.";
    case PSDError::unsupportedVersion:
        return "This Photoshop file uses a format version Pelmora can't read.";
    // Colour mode and depth share one sentence, so the text alone doesn't tell them apart.
    case PSDError::unsupportedColorMode:
    case PSDError::unsupportedDepth:
        return "Only 8-bit RGB Photoshop files can be opened with their layers.";
    case PSDError::unsupportedCompression:
        return "This Photoshop file compresses its layers in a way that isn't supported.";
    case PSDError::tooLarge: return "This Photoshop file is too large to open.";
    }
    // Reached only by a value outside the listed cases.
    return "The Photoshop file could not be read. It may be damaged or incomplete.";
}

}  // namespace

std::string_view PSDError::errorDescription() const {
    return messageOf(case_);
}

// The texts are string literals, so nothing is allocated and the pointer outlives the exception.
const char* PSDError::what() const noexcept {
    return messageOf(case_);
}

}  // namespace pelmora
