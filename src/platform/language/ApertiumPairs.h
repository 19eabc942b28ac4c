#pragma once
// The translation directions installed with Apertium: one mode file ("eng-spa.mode",
// "es-pt_BR.mode") per direction in its modes folder. Pure functions of the folder's listing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// One side of a direction: a language code as the translator writes it ("en", "nb", "ms") and
// the region of a regional variant ("BR" for "pt_BR"), else empty.
struct ApertiumSide {
    std::string language;
    std::string region;
    bool folded = false;  // the code was brought to another language ("nno" read as "nb")

    bool operator==(const ApertiumSide&) const = default;
};

struct ApertiumDirection {
    std::string mode;  // the mode's name: its file name without ".mode"
    ApertiumSide source;
    ApertiumSide target;

    bool operator==(const ApertiumDirection&) const = default;
};

// "/usr/share/apertium/modes".
std::filesystem::path defaultApertiumModes();

// A mode code read as a side: three-letter codes through ICU's aliases ("eng" gives "en"),
// "nob", "nno", "no" and "nn" give "nb", "zlm" gives "ms"; none for anything but a language code
// with an optional region ("eco" prefixes and the like).
std::optional<ApertiumSide> readApertiumCode(std::string_view code);

// A mode name read as a direction; none when it is not two codes joined by "-".
std::optional<ApertiumDirection> readApertiumMode(std::string_view mode);

// The directions of the folder's mode files, sorted by mode name; empty when it cannot be read.
std::vector<ApertiumDirection> listApertiumDirections(const std::filesystem::path& modesFolder);

// The direction that translates `source` into `target` (canonical identifiers): among those
// whose languages match, one whose regional sides name exactly the identifiers' regions, else
// one without regions, preferring sides that were not folded; none when there is no such mode.
std::optional<ApertiumDirection> findApertiumDirection(
    const std::vector<ApertiumDirection>& directions, std::string_view source,
    std::string_view target);

}  // namespace pelmora
