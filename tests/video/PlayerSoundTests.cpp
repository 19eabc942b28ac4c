// The player's sound on a real audio server: a PulseAudio daemon of the test's own with a null
// sink in a temporary runtime folder, whose monitor the test records. And without any server:
// the wall clock keeps time.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QProcess>

#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/PrivatePulseServer.h"
#include "video/BuilderFixtures.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayer.h"

namespace pelmora {
namespace {

constexpr int kPlayerRate = 48000;

// 5 s of sound: a 1 kHz tone of amplitude 0.5 from 2 s to 4 s, silence around it.
Asset beepAsset() {
    static const Asset asset = [] {
        const std::filesystem::path folder = testing::BuilderMedia::folder();
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
            "\"aevalsrc='if(between(t,2,4),0.5*sin(2*PI*1000*t),0)':s=48000:d=5\" '" +
            (folder / "beep.wav").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        Asset made = Asset::make(AssetKind::audio, "beep.wav", "beep.wav");
        made.hasAudio = true;
        made.duration = 5;
        AssetFiles::shared().replace({made});
        return made;
    }();
    return asset;
}

// The beep placed so that its tone plays from 1 s to 2 s of the timeline at this speed.
std::shared_ptr<PlayerItem> beepItem(double speed) {
    const Asset beep = beepAsset();
    Clip clip = testing::mediaClip(beep, 0, speed == 1 ? 3 : 2.5, speed == 1 ? 1 : 0);
    clip.speed = speed;
    const auto output = CompositionBuilder::build(
        testing::montage({testing::lane(TrackKind::audio, {clip})}), nullptr, 0.25);
    auto item = std::make_shared<PlayerItem>();
    item->composition = output.composition;
    item->videoComposition = output.videoComposition;
    item->audioMix = output.audioMix;
    item->duration = secondsFromTicks(output.duration);
    return item;
}

class PlayerSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new testing::PrivatePulseServer("pelmora-pulse", 2);
        ASSERT_TRUE(server_->error().empty()) << server_->error();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // Plays the item from 0 while recording the null sink's monitor: the samples recorded from
    // the moment of play, `seconds` of them.
    static std::vector<float> playAndRecord(CompositionPlayer& player, double seconds) {
        QAudioDevice monitor;
        for (const QAudioDevice& device : QMediaDevices::audioInputs())
            if (device.id() == "heard") monitor = device;
        if (monitor.isNull()) {
            std::string seen;
            for (const QAudioDevice& device : QMediaDevices::audioInputs())
                seen += device.id().toStdString() + " ";
            for (const QAudioDevice& device : QMediaDevices::audioOutputs())
                seen += "out:" + device.id().toStdString() + " ";
            ADD_FAILURE() << "no monitor of the null sink among: " << seen;
            return {};
        }
        QAudioFormat format;
        format.setSampleRate(kPlayerRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        QAudioSource source(monitor, format);
        source.setBufferSize(kPlayerRate / 100 * 4);  // 10 ms
        QIODevice* in = source.start();
        if (!in) {
            ADD_FAILURE() << "the monitor could not be recorded";
            return {};
        }
        std::vector<float> recorded;
        auto take = [&] {
            const QByteArray bytes = in->readAll();
            const auto* samples = reinterpret_cast<const float*>(bytes.constData());
            recorded.insert(recorded.end(), samples, samples + bytes.size() / 4);
        };
        QObject::connect(in, &QIODevice::readyRead, take);
        // Play once sound is flowing, so the recording's clock is running.
        EXPECT_TRUE(testing::runEventsUntil([&] { return !recorded.empty(); },
                                            std::chrono::seconds(5)));
        take();
        const std::size_t from = recorded.size();
        player.play();
        EXPECT_TRUE(player.stats().soundClock);
        const std::size_t wanted = from + std::size_t(seconds * kPlayerRate);
        EXPECT_TRUE(testing::runEventsUntil([&] { return recorded.size() >= wanted; },
                                            std::chrono::seconds(int(seconds) + 10)));
        player.pause();
        source.stop();
        recorded.resize(std::max(recorded.size(), wanted));
        return {recorded.begin() + long(from), recorded.begin() + long(wanted)};
    }

    static testing::PrivatePulseServer* server_;
};

testing::PrivatePulseServer* PlayerSound::server_ = nullptr;

TEST_F(PlayerSound, TheToneSoundsOnTimeAtItsPitchAtEitherSpeedAndMutingSilencesIt) {
    for (const double speed : {1.0, 2.0}) {
        SCOPED_TRACE(speed);
        CompositionPlayer player(Scheduler::main());
        player.replaceCurrentItem(beepItem(speed));
        const std::vector<float> heard = playAndRecord(player, 2.4);
        ASSERT_FALSE(heard.empty());

        std::size_t onset = 0;
        while (onset < heard.size() && std::abs(heard[onset]) < 0.1f) ++onset;
        float loud = 0;
        for (float x : heard) loud = std::max(loud, std::abs(x));
        ASSERT_LT(onset, heard.size()) << "no tone heard; loudest " << loud << " underruns "
                                       << player.stats().underruns;
        // The recording's own delay (the server's capture period, longer on a busy machine)
        // comes on top of ours, so only the late side is loose (0.36 s has been seen with five
        // builds sharing the machine); a wrong speed or trim would move the tone by half a
        // second or more.
        EXPECT_GE(double(onset) / kPlayerRate, 1.0 - 0.06);
        EXPECT_LE(double(onset) / kPlayerRate, 1.0 + 0.45);
        // The pitch is read from the median period between upward zero crossings, placed
        // between samples: a dropout of the recording on a loaded machine shortens the tone
        // but leaves most periods whole, where a count of crossings would read it as flat.
        std::vector<double> crossings, periods;
        const std::size_t from = onset + kPlayerRate / 10, to = onset + kPlayerRate * 8 / 10;
        for (std::size_t i = from + 1; i < to && i < heard.size(); ++i)
            if (heard[i - 1] < 0 && heard[i] >= 0)
                crossings.push_back(double(i - 1) + heard[i - 1] / (heard[i - 1] - heard[i]));
        for (std::size_t i = 1; i < crossings.size(); ++i) periods.push_back(crossings[i] - crossings[i - 1]);
        ASSERT_GT(periods.size(), 300u);
        std::nth_element(periods.begin(), periods.begin() + long(periods.size() / 2), periods.end());
        EXPECT_NEAR(kPlayerRate / periods[periods.size() / 2], 1000, 20);
    }

    CompositionPlayer player(Scheduler::main());
    player.replaceCurrentItem(beepItem(1));
    player.setMuted(true);
    const std::vector<float> heard = playAndRecord(player, 2.4);
    float loudest = 0;
    for (const float sample : heard) loudest = std::max(loudest, std::abs(sample));
    EXPECT_LT(loudest, 0.001f);
}

TEST(PlayerWithoutSound, TheWallClockKeepsTime) {
    ::setenv("PULSE_SERVER", "unix:/nonexistent-pelmora-sound", 1);
    ManualScheduler clock;
    CompositionPlayer player(clock);
    player.replaceCurrentItem(beepItem(1));
    player.play();
    for (int i = 0; i < 29; ++i) clock.advanceSeconds(0.1);
    EXPECT_FALSE(player.stats().soundClock);
    EXPECT_NEAR(player.currentTime(), 2.9, 0.058);
    clock.advanceSeconds(0.2);
    EXPECT_EQ(player.rate(), 0);  // the item ends at 3 s
    EXPECT_EQ(player.currentTime(), 3.0);
    player.seek(0.5);
    player.play();
    clock.advanceSeconds(2);
    EXPECT_NEAR(player.currentTime(), 2.5, 0.05);
}

}  // namespace
}  // namespace pelmora
