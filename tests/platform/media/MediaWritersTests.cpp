// The movie, GIF and M4A writers, read back through libavformat and libavcodec.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/media/EncoderPicture.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/GifWriter.h"
#include "platform/media/M4AWriter.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"
#include "support/MediaReadback.h"

// The HEVC encoder keeps a few blocks for the whole process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by name and skips leaks whose stack matches the pattern, so
    // leaks outside libx265 are still reported.
    return "leak:libx265\n";
}

namespace pelmora {
namespace {

using testing::ScratchFolder;

// A BGRA picture of one grey level, opaque.
std::vector<std::uint8_t> grey(int w, int h, int level) {
    // The cast comes first so that the product is computed in size_t, not int. Rows are packed,
    // hence the callers' stride of width * 4.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = static_cast<std::uint8_t>(level);
        pixels[i + 3] = 255;
    }
    return pixels;
}

// Interleaved stereo with the same value on both sides, so the result holds frames * 2 floats. The
// offset counts the frames already written: chunk 1 of 1600 frames starts at sample 1600 and the
// sine goes on without a jump.
std::vector<float> writtenTone(std::size_t frames, double frequency, double amplitude = 0.5,
                               std::size_t offset = 0) {
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = static_cast<float>(
            amplitude * std::sin(2 * M_PI * frequency * double(i + offset) / 48000.0));
        samples[i * 2] = samples[i * 2 + 1] = v;
    }
    return samples;
}

// The listing doesn't enter subfolders and has no fixed order, so the tests compare its size: a
// leftover temporary file raises the count.
std::vector<std::filesystem::path> folderContent(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

// The encoder's pictures are libswscale's BGRA to YUV 4:2:0 (bilinear, BT.709 limited range)
// but for rounding: the same picture of the ffmpeg tool's test pattern (sharp edges, gradients,
// saturated colours) converted whole and in bands, one level apart at most and above 50 dB;
// with an odd side exactly libswscale's.
TEST(PictureConverter, MatchesLibswscaleButForRounding) {
    ScratchFolder folder;
    for (const auto& [w, h] : {std::pair{160, 96}, std::pair{101, 67}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const auto raw = folder / "pattern.bgra";
        // The pattern is made with even sides and then cut: 101 x 67 comes from 102 x 68. The
        // change to BGRA stands before the crop because BGRA has no shared chroma samples, so an
        // odd size can be cut exactly.
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(w + w % 2) +
            "x" + std::to_string(h + h % 2) + ":rate=1 -frames:v 1 -vf format=bgra,crop=" + std::to_string(w) +
            ":" + std::to_string(h) + ":0:0 -f rawvideo -pix_fmt bgra '" + raw.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(raw, std::ios::binary);
        const std::vector<std::uint8_t> bgra((std::istreambuf_iterator<char>(in)), {});
        // Raw video has no header, so the size is exact: 160 * 96 * 4 = 61440 bytes.
        ASSERT_EQ(bgra.size(), std::size_t(w) * h * 4);

        av::ScaleContext scaler(sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P,
                                               SWS_BILINEAR, nullptr, nullptr, nullptr));
        ASSERT_TRUE(scaler);
        int *inverse = nullptr, *table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        // The current settings are read first so that brightness, contrast and saturation go back
        // unchanged. The call after it replaces the matrices and the ranges: 1 is full range for
        // the BGRA source, 0 limited range for the YUV result.
        sws_getColorspaceDetails(scaler.get(), &inverse, &srcRange, &table, &dstRange,
                                 &brightness, &contrast, &saturation);
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, brightness, contrast,
                                 saturation);
        av::Frame reference = av::makeFrame();
        // av_frame_get_buffer needs the format and both sides set beforehand. It may pad the rows,
        // so the comparison below steps through each frame by its own linesize.
        reference->format = AV_PIX_FMT_YUV420P;
        reference->width = w;
        reference->height = h;
        ASSERT_GE(av_frame_get_buffer(reference.get(), 0), 0);
        const std::uint8_t* source[1] = {bgra.data()};
        const int sourceStride[1] = {w * 4};
        sws_scale(scaler.get(), source, sourceStride, 0, h, reference->data, reference->linesize);

        for (bool inBands : {false, true}) {
            EncoderPicture picture(w, h);
            PictureConverter(w, h, inBands).convert(bgra.data(), w * 4, picture);
            const AVFrame& ours = *picture.frame();
            EXPECT_EQ(ours.width, w + w % 2);
            EXPECT_EQ(ours.height, h + h % 2);
            double squares = 0;
            int largest = 0;
            std::size_t samples = 0;
            for (int plane = 0; plane < 3; ++plane) {
                // Chroma planes have half the sides, rounded up: 101 x 67 gives 51 x 34. The
                // column and row added to an odd picture's luma lie outside this comparison.
                const int pw = plane ? (w + 1) / 2 : w, ph = plane ? (h + 1) / 2 : h;
                for (int y = 0; y < ph; ++y) {
                    for (int x = 0; x < pw; ++x) {
                        const int d = ours.data[plane][y * ours.linesize[plane] + x] -
                                      reference->data[plane][y * reference->linesize[plane] + x];
                        squares += d * d;
                        largest = std::max(largest, std::abs(d));
                        ++samples;
                    }
                }
            }
            EXPECT_LE(largest, (w % 2 || h % 2) ? 0 : 1) << "in bands " << inBands;
            // An exact match has no error to divide by. Otherwise 50 dB means a mean squared error
            // under 65025 / 100000 = 0.65, so even with no difference above one level, fewer than
            // 65% of the samples may be off.
            if (squares > 0) {
                EXPECT_GT(10 * std::log10(255.0 * 255.0 * samples / squares), 50)
                    << "in bands " << inBands;
            }
        }
    }
}

TEST(MovieWriter, H264WithSoundReadsBackFrameByFrame) {
    ScratchFolder folder;
    const auto path = folder / "out.mp4";
    // At 30 pictures a second and 48000 sound frames a second, one picture goes with 1600 sound
    // frames. Fifteen rounds make 0.5 s of both.
    MovieWriter writer(path, {MovieCodec::h264, 64, 48, 30, true, "ultrafast"});
    for (int i = 0; i < 15; ++i) {
        // The grey rises by 16 a frame, from 0 to 224, so the level tells which frame was decoded.
        // The tolerance of 3 below is too small to mistake a neighbour for it.
        const auto picture = grey(64, 48, i * 16);
        writer.writeFrame(picture.data(), 64 * 4);
        const auto sound = writtenTone(1600, 440, 0.5, static_cast<std::size_t>(i) * 1600);
        writer.writeSound(sound.data(), 1600);
    }
    writer.finish();

    const auto media = testing::readMedia(path);
    ASSERT_TRUE(media.opened);
    const auto* video = media.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, AV_CODEC_ID_H264);
    EXPECT_EQ(video->tag, MKTAG('a', 'v', 'c', '1'));
    EXPECT_EQ(video->width, 64);
    EXPECT_EQ(video->height, 48);
    EXPECT_EQ(video->packets, 15);
    EXPECT_NEAR(video->duration, 0.5, 1e-6);
    const auto* audio = media.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    // The index comes before the media.
    const auto boxes = testing::topLevelBoxes(path);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    // Both boxes must be found before their order means anything: with mdat missing, its iterator
    // would be end() and the order check would pass.
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov, mdat);

    const auto pictures = testing::decodePictures(path);
    ASSERT_EQ(pictures.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_NEAR(pictures[i].pixel(32, 24)[1], i * 16, 3) << "frame " << i;
    }
    const auto sound = testing::decodeSound(path);
    // Halved because the samples are interleaved stereo. The margin of 0.03 s is 1440 frames, room
    // for an AAC block of 1024 that pads the end.
    EXPECT_NEAR(sound.size() / 2 / 48000.0, 0.5, 0.03);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The window from 0.1 s to
    // 0.4 s keeps clear of both ends, where the codec's padding would disturb the level.
    EXPECT_NEAR(testing::rmsLevel(sound, 0.1, 0.4), 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(testing::zeroCrossingFrequency(sound, 0.1, 0.4), 440, 5);
}

TEST(MovieWriter, HevcIsTaggedHvc1AndHasNoSoundWithoutIt) {
    ScratchFolder folder;
    const auto path = folder / "out.mp4";
    MovieWriter writer(path, {MovieCodec::hevc, 64, 64, 24, false, "ultrafast"});
    for (int i = 0; i < 3; ++i) {
        const auto picture = grey(64, 64, 100);
        writer.writeFrame(picture.data(), 64 * 4);
    }
    writer.finish();
    const auto media = testing::readMedia(path);
    const auto* video = media.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, AV_CODEC_ID_HEVC);
    // MP4 knows two tags for HEVC. hvc1 promises that the parameter sets are in the track's
    // description, while hev1 also lets them sit in the stream.
    EXPECT_EQ(video->tag, MKTAG('h', 'v', 'c', '1'));
    EXPECT_EQ(video->packets, 3);
    EXPECT_EQ(media.first(AVMEDIA_TYPE_AUDIO), nullptr);
}

TEST(MovieWriter, OddSidesAreEncodedOnePixelLargerWithTheEdgeRepeated) {
    ScratchFolder folder;
    const auto path = folder / "odd.mp4";
    MovieWriter writer(path, {MovieCodec::h264, 33, 21, 30, false, "ultrafast"});
    // A 4:2:0 chroma sample covers 2 x 2 pixels, so both sides are rounded up to even: 33 to 34
    // and 21 to 22.
    EXPECT_EQ(writer.codedWidth(), 34);
    EXPECT_EQ(writer.codedHeight(), 22);
    // Black with a white last column and last row.
    std::vector<std::uint8_t> picture = grey(33, 21, 0);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x)
            if (x == 32 || y == 20) std::fill_n(&picture[(y * 33 + x) * 4], 3, 255);
    writer.writeFrame(picture.data(), 33 * 4);
    writer.finish();
    const auto pictures = testing::decodePictures(path);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].width, 34);
    EXPECT_EQ(pictures[0].height, 22);
    // The source's last column is 32 and its last row 20, so column 33 and row 21 exist in the
    // coded picture alone. They are bright if the white edge was copied; black padding would fail
    // here.
    EXPECT_GT(pictures[0].pixel(33, 10)[1], 200);  // the repeated column
    EXPECT_GT(pictures[0].pixel(10, 21)[1], 200);  // the repeated row
    EXPECT_LT(pictures[0].pixel(10, 10)[1], 40);
}

TEST(MediaWriters, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    ScratchFolder folder;
    const auto mp4 = folder.write("old.mp4", "old movie");
    const auto gif = folder.write("old.gif", "old gif");
    const auto m4a = folder.write("old.m4a", "old sound");
    {
        // The three writers get real data and then leave the scope without finish(), so their
        // destructors have to clear away whatever was begun beside the old files.
        MovieWriter movie(mp4, {MovieCodec::h264, 16, 16, 30, true, "ultrafast"});
        const auto picture = grey(16, 16, 10);
        movie.writeFrame(picture.data(), 16 * 4);
        GifWriter animation(gif, 16, 16);
        animation.addFrame(picture.data(), 16 * 4, 0);
        M4AWriter sound(m4a);
        const auto samples = writtenTone(4800, 440);
        sound.write(samples.data(), 4800);
        // Abandoned before finishing.
    }
    EXPECT_EQ(testing::readFile(mp4), "old movie");
    EXPECT_EQ(testing::readFile(gif), "old gif");
    EXPECT_EQ(testing::readFile(m4a), "old sound");
    EXPECT_EQ(folderContent(folder.path()).size(), 3u);

    // A GIF without frames is never written.
    {
        GifWriter empty(gif, 16, 16);
        // The throw comes from finish(), not from the constructor, so the destructor still has to
        // clean up before the folder is counted again.
        EXPECT_THROW(empty.finish(10), MediaError);
    }
    EXPECT_EQ(testing::readFile(gif), "old gif");
    EXPECT_EQ(folderContent(folder.path()).size(), 3u);

    // A folder that does not exist: nothing can be created.
    EXPECT_THROW(MovieWriter(folder / "missing" / "a.mp4", {MovieCodec::h264, 16, 16, 30}),
                 MediaError);
    // The constructor itself must throw, so a bad target is known before any picture or sound is
    // handed over.
    EXPECT_THROW(GifWriter(folder / "missing" / "a.gif", 16, 16), MediaError);
    EXPECT_THROW(M4AWriter(folder / "missing" / "a.m4a"), MediaError);
}

TEST(MediaWriters, AFinishedWriteReplacesTheOldFile) {
    ScratchFolder folder;
    const auto path = folder.write("out.m4a", "old sound");
    M4AWriter writer(path);
    const auto samples = writtenTone(48000, 440);
    writer.write(samples.data(), 24000);
    // Lengths are in frames but the pointer moves in floats: 24000 stereo frames are 48000 floats,
    // so this is the second half of the tone.
    writer.write(samples.data() + 48000, 24000);
    EXPECT_EQ(writer.framesWritten(), 48000);
    writer.finish();
    // A count of one shows that the new file took the old one's name and that no temporary file
    // stayed beside it.
    EXPECT_EQ(folderContent(folder.path()).size(), 1u);
    const auto media = testing::readMedia(path);
    ASSERT_TRUE(media.opened);
    ASSERT_EQ(media.streams.size(), 1u);
    EXPECT_EQ(media.streams[0].codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(media.streams[0].sampleRate, 48000);
    EXPECT_EQ(media.streams[0].channels, 2);
    EXPECT_NEAR(media.duration, 1.0, 0.03);
    const auto sound = testing::decodeSound(path);
    EXPECT_NEAR(testing::zeroCrossingFrequency(sound, 0.2, 0.8), 440, 5);
    // An iTunes-style file: the brand says M4A.
    const std::string bytes = testing::readFile(path);
    // An MP4 file opens with a box of 4 size bytes, the 4 letters ftyp and then the major brand,
    // which is therefore at bytes 8 to 11.
    EXPECT_EQ(bytes.substr(8, 4), "M4A ");
}

TEST(GifWriter, LoopsForEverWithEachFramesOwnDelayAndColours) {
    ScratchFolder folder;
    const auto path = folder / "out.gif";
    GifWriter writer(path, 20, 12);
    const int levels[] = {0, 128, 255};
    // Starts are in hundredths of a second, the unit of GIF delays. A frame lasts until the next
    // one starts: 8 - 0 = 8 and 17 - 8 = 9. The last has no successor, so finish(25) supplies its
    // end: 25 - 17 = 8.
    const std::int64_t starts[] = {0, 8, 17};
    for (int i = 0; i < 3; ++i) {
        auto picture = grey(20, 12, levels[i]);
        // A red corner so that every frame needs more than one colour.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                std::uint8_t* p = &picture[(y * 20 + x) * 4];
                p[0] = 0, p[1] = 0, p[2] = 255;
            }
        writer.addFrame(picture.data(), 20 * 4, starts[i]);
    }
    // A start equal to the previous one would leave that frame a delay of 0, so it is refused. The
    // checks after it show that the refusal does no harm: the writer still finishes with three
    // frames.
    EXPECT_THROW(writer.addFrame(grey(20, 12, 0).data(), 20 * 4, 17), MediaError);
    writer.finish(25);

    EXPECT_TRUE(testing::gifLoopsForever(path));
    EXPECT_EQ(testing::gifDelays(path), (std::vector<int>{8, 9, 8}));
    const auto media = testing::readMedia(path);
    const auto* video = media.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, AV_CODEC_ID_GIF);
    EXPECT_EQ(video->width, 20);
    EXPECT_EQ(video->height, 12);
    const auto pictures = testing::decodePictures(path);
    ASSERT_EQ(pictures.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pictures[i].pixel(10, 8)[1], levels[i], 2) << i;
        // Pixel (1, 1) lies in the red corner and (10, 8) outside it. Index 2 is red, as in the
        // BGRA source.
        EXPECT_GT(pictures[i].pixel(1, 1)[2], 240) << i;
        EXPECT_LT(pictures[i].pixel(1, 1)[1], 15) << i;
    }
}

}  // namespace
}  // namespace pelmora
