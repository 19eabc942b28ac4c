/*
 * Ties the export choices to their raw texts and pixel sizes through two constant tables, and
 * turns a chosen size into the scale of the exported movie. Lookups by value and by text read the
 * same rows, so a text from rawValue reads back to the same choice.
 */
#include <algorithm>
#include <array>

#include "video/MontagePlayer.h"

namespace pelmora {

namespace {

struct ResolutionRow {
    ExportSettings::Resolution resolution;
    std::string_view raw;
    int shortSide;
};

constexpr std::array<ResolutionRow, 4> kResolutions = {{
    {ExportSettings::Resolution::p720, "720p", 720},
    {ExportSettings::Resolution::p1080, "1080p", 1080},
    {ExportSettings::Resolution::p1440, "2K", 1440},
    {ExportSettings::Resolution::p2160, "4K", 2160},
}};

struct CodecRow {
    ExportSettings::Codec codec;
    std::string_view raw;
};

constexpr std::array<CodecRow, 2> kCodecs = {{
    {ExportSettings::Codec::h264, "H.264"},
    {ExportSettings::Codec::hevc, "HEVC"},
}};

// The resolution must have a row in kResolutions, as the search result is dereferenced directly.
const ResolutionRow& row(ExportSettings::Resolution resolution) {
    return *std::find_if(kResolutions.begin(), kResolutions.end(),
                         [&](const ResolutionRow& r) { return r.resolution == resolution; });
}

}  // namespace

const std::vector<ExportSettings::Resolution>& ExportSettings::allResolutions() {
    static const std::vector<Resolution> all = {Resolution::p720, Resolution::p1080,
                                                Resolution::p1440, Resolution::p2160};
    return all;
}

const std::vector<ExportSettings::Codec>& ExportSettings::allCodecs() {
    static const std::vector<Codec> all = {Codec::h264, Codec::hevc};
    return all;
}

std::string_view ExportSettings::rawValue(Resolution resolution) {
    return row(resolution).raw;
}

std::string_view ExportSettings::rawValue(Codec codec) {
    // Relies on the row order of kCodecs: H.264 first, HEVC second.
    return codec == Codec::hevc ? kCodecs[1].raw : kCodecs[0].raw;
}

// The match is exact, case included: "4K" gives p2160, "4k" gives none.
std::optional<ExportSettings::Resolution> ExportSettings::resolutionFromRaw(std::string_view text) {
    for (const ResolutionRow& r : kResolutions)
        if (r.raw == text) return r.resolution;
    return std::nullopt;
}

std::optional<ExportSettings::Codec> ExportSettings::codecFromRaw(std::string_view text) {
    for (const CodecRow& c : kCodecs)
        if (c.raw == text) return c.codec;
    return std::nullopt;
}

int ExportSettings::shortSide(Resolution resolution) {
    return row(resolution).shortSide;
}

}  // namespace pelmora

namespace pelmora {

double MontagePlayer::movieScale(const Project& project, const ExportSettings& settings) {
    // An exact short side counts from 16 up; below that the resolution's own is used.
    const double shortSide = settings.exactShortSide && *settings.exactShortSide >= 16
                                 ? *settings.exactShortSide
                                 : ExportSettings::shortSide(settings.resolution);
    const Size& canvas = project.format.size;
    // A 1920 x 1080 canvas gives 720 / 1080, about 0.67, at p720 and 2 at p2160, so the scale may
    // enlarge. The floor of 1 avoids dividing by zero on an empty canvas.
    return shortSide / std::max(std::min(canvas.width, canvas.height), 1.0);
}

}  // namespace pelmora
