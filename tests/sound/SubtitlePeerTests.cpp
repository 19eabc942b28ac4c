// Our subtitle files read by libavformat's demuxers, and files the ffmpeg tool wrote read by us.
#include <gtest/gtest.h>

#include "sound/TranscriptPrinters.h"

#include <cmath>
#include <cstdlib>

#include "platform/ScratchFolder.h"
#include "platform/media/FFmpeg.h"
#include "sound/TranscriptText.h"

namespace pelmora {
namespace {

using namespace TranscriptText;
using testing::ScratchFolder;

// A cue as the demuxer or an expected list gives it, in whole milliseconds, so that times can be
// compared exactly instead of as doubles.
struct PeerCue {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;  // lines joined with one space
};

// Reads each packet of the first stream as one cue, in the order libavformat delivers them. A file
// that does not open is reported with ADD_FAILURE and gives an empty list, because the ASSERT
// macros return void and cannot be used in a function that returns a value; the caller's size
// check then stops the test.
std::vector<PeerCue> demux(const std::filesystem::path& file) {
    std::vector<PeerCue> cues;
    av::InputContext input = av::openInput(file);
    if (!input) {
        ADD_FAILURE() << "libavformat cannot open " << file;
        return cues;
    }
    EXPECT_EQ(input->nb_streams, 1u);
    const AVStream* stream = input->streams[0];
    EXPECT_EQ(stream->codecpar->codec_type, AVMEDIA_TYPE_SUBTITLE);
    av::Packet packet = av::makePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // The payload is bytes with a length, not a C string, so the size must be passed along.
        // Line ends and NULs at its end are then cut off before the inner line breaks become
        // spaces; otherwise a closing newline would turn into a trailing space and the text would
        // not match.
        std::string text(reinterpret_cast<const char*>(packet->data),
                         static_cast<std::size_t>(packet->size));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
        std::replace(text.begin(), text.end(), '\n', ' ');
        const AVRational ms{1, 1000};
        // Times come in units of the stream's time base. The end is rescaled from the sum of pts
        // and duration, so that it is rounded once and not put together from two rounded parts.
        cues.push_back({av_rescale_q(packet->pts, stream->time_base, ms),
                        av_rescale_q(packet->pts + packet->duration, stream->time_base, ms), text});
        // av_read_frame hands over a reference with each packet, which must be released before the
        // packet is filled again. The text was copied above, so nothing points into it any more.
        av_packet_unref(packet.get());
    }
    return cues;
}

// Rounds to the nearest millisecond. The sample times are sums of steps such as 0.35, which
// doubles hold only approximately; cutting off the fraction could turn 600 ms into 599.
std::int64_t milliseconds(double seconds) {
    return std::llround(seconds * 1000);
}

// Cues with long texts (wrapped into two lines in the files), an hour mark and characters
// beyond ASCII.
std::vector<Cue> sampleCues() {
    std::vector<TranscriptWord> words;
    double t = 0.25;
    // Each word lasts 0.3 s, so a step of 0.35 leaves a pause of 0.05 s, and the step of 1.1 after
    // every thirteenth word leaves 0.8 s. Every seventh word ends a sentence and has letters of
    // two bytes in UTF-8.
    for (int i = 0; i < 60; ++i) {
        words.push_back({i % 7 == 6 ? "déjà." : "word" + std::to_string(i), t, t + 0.3});
        t += i % 13 == 12 ? 1.1 : 0.35;
    }
    // This word runs from 59:59.700 to 1:00:00.400, so one time line has to be written with hours
    // of zero on one side and one on the other.
    words.push_back({"late", 3599.7, 3600.4});
    words.push_back({"night.", 3600.5, 3600.9});
    return makeCues(words, "fr-FR", cueCharacterLimit, cueDurationLimit);
}

// The command goes through the shell, so callers put their paths in single quotes. The time limit
// makes a hanging ffmpeg end with a non-zero status, which fails the check. A failed ASSERT leaves
// only this helper, not the test that called it.
void runPeer(const std::string& arguments) {
    const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(SubtitlePeers, LibavformatReadsOurFiles) {
    ScratchFolder folder;
    const std::vector<Cue> cues = sampleCues();
    ASSERT_GT(cues.size(), 5u);
    bool wrapped = false;
    // At least one cue must really be broken into two lines, or the joining of lines by the reader
    // would not be tested.
    for (const Cue& cue : cues) wrapped |= wrapCueText(cue.text, cueLineLength) != cue.text;
    ASSERT_TRUE(wrapped);

    for (const auto& [name, content] :
         {std::pair{"ours.srt", makeSRT(cues)}, std::pair{"ours.vtt", makeWebVTT(cues)}}) {
        const std::vector<PeerCue> read = demux(folder.write(name, content));
        ASSERT_EQ(read.size(), cues.size()) << name;
        for (std::size_t i = 0; i < cues.size(); ++i) {
            EXPECT_EQ(read[i].startMs, milliseconds(cues[i].start)) << name << " " << i;
            EXPECT_EQ(read[i].endMs, milliseconds(cues[i].end)) << name << " " << i;
            // The cue's own text has no line break, while the file has the wrapped one; demux has
            // put a space back where the break was.
            EXPECT_EQ(read[i].text, cues[i].text) << name << " " << i;
        }
    }
}

TEST(SubtitlePeers, WeReadWhatTheFfmpegToolWrote) {
    ScratchFolder folder;
    const std::vector<Cue> cues = sampleCues();
    // Our SubRip turned into WebVTT (short times, no numbers) reads back as the same cues.
    const auto ours = folder.write("ours.srt", makeSRT(cues));
    runPeer("-i '" + ours.string() + "' '" + (folder / "theirs.vtt").string() + "'");
    const std::vector<Cue> back = parseSubtitles(testing::readFile(folder / "theirs.vtt"));
    ASSERT_EQ(back.size(), cues.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        EXPECT_EQ(milliseconds(back[i].start), milliseconds(cues[i].start)) << i;
        EXPECT_EQ(milliseconds(back[i].end), milliseconds(cues[i].end)) << i;
        EXPECT_EQ(back[i].text, cues[i].text) << i;
    }

    // A styled ASS file turned into SubRip: font tags, a position block, a line break written
    // with a carriage return, events out of order.
    const auto styled = folder.write("styled.ass", R"([Script Info]
ScriptType: v4.00+
PlayResX: 384
PlayResY: 288

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:03.20,0:00:05.00,Default,,0,0,0,,{\b1}Bold{\b0} and {\c&H0000FF&}red{\c} & co
Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\i1}Hello{\i0} there
Dialogue: 0,0:01:02.03,0:01:04.00,Default,,0,0,0,,{\an8}Two\Nlines on top
)");
    runPeer("-i '" + styled.string() + "' '" + (folder / "styled.srt").string() + "'");
    const std::vector<Cue> read = parseSubtitles(testing::readFile(folder / "styled.srt"));
    // Sorted by start, though the file has the second event first. ASS counts hundredths of a
    // second: 0:00:03.20 is 3200 ms, and 0:01:02.03 is 60000 + 2000 + 30 = 62030 ms.
    const std::vector<PeerCue> expected{{1000, 2500, "Hello there"},
                                        {3200, 5000, "Bold and red & co"},
                                        {62030, 64000, "Two lines on top"}};
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(milliseconds(read[i].start), expected[i].startMs) << i;
        EXPECT_EQ(milliseconds(read[i].end), expected[i].endMs) << i;
        EXPECT_EQ(read[i].text, expected[i].text) << i;
    }
}

}  // namespace
}  // namespace pelmora
