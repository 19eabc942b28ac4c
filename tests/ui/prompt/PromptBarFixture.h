#pragma once
// The prompt bar on a real application model and editor, with the generation service's queue
// stand-in on 127.0.0.1 serving real pictures, movies and sounds made for the test.

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/MediaFixtures.h"
#include "support/ui/UiTest.h"
#include "ui/prompt/PromptBarModel.h"

namespace pelmora::testing {

inline std::string promptFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string promptPngBytes(int width, int height, QColor colour = Qt::blue) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

class PromptBarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        app->getGenerator().setOverrideFalKey("k-97");
        fal.setStatusNames({"COMPLETED"});
    }

    void TearDown() override {
        UiTest::TearDown();
        // Requests still under way end at the next turns, finding their bar gone.
        for (int i = 0; i < 5; ++i) settle();
    }

    PromptBarModel& bar(PromptPlace place) { return PromptBarModel::forPlace(*app, place); }

    // The queue's answer: a picture of a size, the full-size phone clip, or a sound.
    void returnPicture(int width, int height) {
        fal.serve("p.png", promptPngBytes(width, height), "image/png");
        fal.setResultJSON({{"images", {{{"url", fal.fileURL("p.png")}}}}});
    }
    void returnClip() {
        fal.serve("clip.mp4", promptFileBytes(MediaFixtures::get("portrait-1080.mp4")), "video/mp4");
        fal.setResultJSON({{"video", {{"url", fal.fileURL("clip.mp4")}}}});
    }
    void returnSound() {
        fal.serve("sound.m4a", promptFileBytes(MediaFixtures::get("cover.m4a")), "audio/mp4");
        fal.setResultJSON({{"audio", {{"url", fal.fileURL("sound.m4a")}}}});
    }

    // Sends `text` in `mode` from a bar.
    void send(PromptBarModel& model, PromptMode mode, const std::string& text) {
        model.setMode(mode);
        model.setText(text);
        ASSERT_TRUE(model.submit());
    }
    // Runs events and the clock until the bar has no request under way.
    void finish(PromptBarModel& model) {
        for (int i = 0; i < 400 && !model.running().empty(); ++i) {
            ASSERT_TRUE(runEventsUntil(
                [&] { return model.running().empty() || clock.countPending() > 0; },
                std::chrono::seconds(60)));
            if (!model.running().empty()) clock.advanceSeconds(2);
        }
        EXPECT_TRUE(model.running().empty()) << "a request did not end";
        settle();
    }
    // The last submission to the queue: its model path and body.
    std::pair<std::string, Json> lastSubmission() {
        const auto sent = fal.submissions();
        if (sent.empty()) return {};
        return {sent.back().path.substr(1), Json::parse(sent.back().body)};
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : std::string(); }
    std::optional<Toast::Style> toastStyle() const {
        return app->getToast() ? std::optional(app->getToast()->style) : std::nullopt;
    }

    FalTestServer fal;
    ScopedEnvironment falEndpoint_{Endpoints::falVariable, fal.url()};
};

}  // namespace pelmora::testing
