// A timeline built into a composition and played: the frames and the sound the builder's
// placement asks for.

#include <gtest/gtest.h>

#include <cmath>

#include "storage/AssetFiles.h"
#include "video/BuilderFixtures.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayback.h"
#include "video/PlaybackMedia.h"

namespace pelmora {
namespace {

// A library asset of one of the playback media, copied into the library's media folder under
// a name of its own: the builder's fixtures keep files of the same names there.
Asset libraryAsset(const std::string& name, AssetKind kind) {
    const std::filesystem::path folder = testing::BuilderMedia::folder();
    const std::string file = "playback-" + name;
    std::filesystem::copy_file(testing::PlaybackMedia::get(name), folder / file,
                               std::filesystem::copy_options::overwrite_existing);
    Asset asset = Asset::make(kind, name, file);
    asset.hasAudio = kind == AssetKind::audio;
    return asset;
}

TEST(CompositionPlaybackBuilt, PlaysTrimsAndSpeedsOfABuiltTimeline) {
    const Asset grey = libraryAsset("grey.mp4", AssetKind::video);
    const Asset tone = libraryAsset("tone.wav", AssetKind::audio);
    AssetFiles::shared().replace({grey, tone});

    // Two seconds of the film from 1 s at twice the speed; the tone at twice the speed.
    Clip film = testing::mediaClip(grey, 0, 1, 1);
    film.speed = 2;
    film.layer.frame = {0, 0, 64, 48};
    Clip sound = testing::mediaClip(tone, 0, 1);
    sound.speed = 2;
    const auto output =
        CompositionBuilder::build(testing::montage({testing::lane(TrackKind::video, {film}, true),
                                                    testing::lane(TrackKind::audio, {sound})}),
                                  nullptr, 1);

    CompositionFrameSource frames(output.composition, output.videoComposition);
    for (const int k : {0, 1, 2, 5, 20, 29}) {
        const CompositionResult result = frames.frameAt(k / 30.0);
        ASSERT_TRUE(std::holds_alternative<QImage>(result)) << k;
        EXPECT_NEAR(qGreen(std::get<QImage>(result).pixel(32, 24)), 30 + 2 * k, 2) << k;
    }

    CompositionSoundRenderer renderer(output.composition, output.audioMix);
    std::vector<float> out(3 * CompositionSoundRenderer::kSampleRate * 2);
    renderer.render(out.data(), out.size() / 2);
    int crossings = 0;
    float late = 0;
    for (std::size_t i = 4800; i < 43200; ++i)
        if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++crossings;
    for (std::size_t i = 48000 + 480; i < out.size() / 2; ++i)
        late = std::max(late, std::abs(out[2 * i]));
    EXPECT_NEAR(crossings / 0.8, 440, 8);
    EXPECT_EQ(late, 0.0f);
}

}  // namespace
}  // namespace pelmora
