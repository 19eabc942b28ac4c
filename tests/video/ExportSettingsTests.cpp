// The movie export's size and codec choice and the scale it renders at.

#include <gtest/gtest.h>

#include "video/MontageFixtures.h"
#include "video/MontagePlayer.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

using Resolution = ExportSettings::Resolution;
using Codec = ExportSettings::Codec;

// Each raw string is checked in both directions: rawValue writes it and the FromRaw functions read
// it back to the same case. Changing a spelling on one side only fails here.
TEST(ExportSettings, RawValuesShortSidesAndOrder) {
    // Comparing whole vectors fixes the order as well as the contents, so a case that is added,
    // dropped or moved fails.
    EXPECT_EQ(ExportSettings::allResolutions(),
              (std::vector<Resolution>{Resolution::p720, Resolution::p1080, Resolution::p1440,
                                       Resolution::p2160}));
    EXPECT_EQ(ExportSettings::allCodecs(), (std::vector<Codec>{Codec::h264, Codec::hevc}));
    const struct {
        Resolution resolution;
        std::string_view raw;
        int side;
    } rows[] = {{Resolution::p720, "720p", 720},
                {Resolution::p1080, "1080p", 1080},
                {Resolution::p1440, "2K", 1440},
                {Resolution::p2160, "4K", 2160}};
    for (const auto& row : rows) {
        EXPECT_EQ(ExportSettings::rawValue(row.resolution), row.raw);
        EXPECT_EQ(ExportSettings::resolutionFromRaw(row.raw), row.resolution);
        EXPECT_EQ(ExportSettings::shortSide(row.resolution), row.side);
    }
    EXPECT_EQ(ExportSettings::rawValue(Codec::h264), "H.264");
    EXPECT_EQ(ExportSettings::rawValue(Codec::hevc), "HEVC");
    EXPECT_EQ(ExportSettings::codecFromRaw("H.264"), Codec::h264);
    EXPECT_EQ(ExportSettings::codecFromRaw("HEVC"), Codec::hevc);
    // Parsing is exact. "4k" differs from "4K" only by case, and "2160p" is no name for the 2160
    // side, so both give nullopt rather than a nearest match or a default.
    for (std::string_view other : {"", "4k", "1080", "h264", "H265", "2160p"}) {
        EXPECT_EQ(ExportSettings::resolutionFromRaw(other), std::nullopt) << other;
        EXPECT_EQ(ExportSettings::codecFromRaw(other), std::nullopt) << other;
    }
    ExportSettings a;
    EXPECT_EQ(a.resolution, Resolution::p1080);
    EXPECT_EQ(a.codec, Codec::h264);
    ExportSettings b = a;
    // The exact side takes part in equality, so settings that differ only in it are unequal until
    // it is reset.
    b.exactShortSide = 1000;
    EXPECT_NE(a, b);
    b.exactShortSide.reset();
    EXPECT_EQ(a, b);
}

TEST(ExportSettings, ScaleAndRenderSizeFollowTheShortSide) {
    const struct {
        double w, h;
        Resolution resolution;
        std::optional<double> exact;
        double width, height;
    } cases[] = {
        {1080, 1920, Resolution::p2160, std::nullopt, 2160, 3840},
        {1920, 1080, Resolution::p720, std::nullopt, 1280, 720},
        {720, 1280, Resolution::p1080, std::nullopt, 1080, 1920},  // enlarged
        {1001, 1000, Resolution::p720, std::nullopt, 721, 720},    // rounded, not made even
        {1080, 1920, Resolution::p720, 1000.0, 1000, 1778},
        {1080, 1920, Resolution::p720, 12.0, 720, 1280},  // too small: ignored
        {1080, 1920, Resolution::p720, 15.9, 720, 1280},
        {1080, 1920, Resolution::p720, 16.0, 16, 28},
    };
    for (const auto& c : cases) {
        const Project project = testing::canvas(c.w, c.h);
        ExportSettings settings;
        settings.resolution = c.resolution;
        // An exact side of at least 16 replaces the resolution's side; 15.9 falls back to 720.
        settings.exactShortSide = c.exact;
        const double scale = MontagePlayer::movieScale(project, settings);
        // The scale is the wanted short side over the canvas's short side, and the size is rounded
        // afterwards. With 1000 on 1080x1920 the long side is 1920 x 1000 / 1080 = 1777.8, so
        // 1778; with 16 it is 28.4, so 28.
        EXPECT_EQ(RenderPlan::roundedRenderSize(project.format.size, scale),
                  (Size{c.width, c.height}))
            << c.w << "x" << c.h;
    }
    // A canvas without size divides by 1.
    ExportSettings settings;
    // The default resolution is p1080, hence 1080 / 1.
    EXPECT_DOUBLE_EQ(MontagePlayer::movieScale(testing::canvas(0, 0), settings), 1080);
}

}  // namespace
}  // namespace pelmora
