// The pointing context's costs, each beside a peer measured in the same run:
// - get_context on a montage of 20 text clips (all selected) and 10 marks, the ink of each
//   text measured once per call on a small render (budget 200 ms);
// - view_context's drawing of outlines, marks and badges plus the JPEG encoding, against
//   QImageWriter writing the same frame alone at quality 0.85 (budget 1.5x);
// - one request of a 16-step agent conversation: the step appended and the body written as
//   the language model client sends it, against nlohmann's dump() of the same prebuilt JSON
//   (budget 1.2x).

#include <benchmark/benchmark.h>

#include <cmath>
#include <set>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include "agent/AgentContext.h"
#include "agent/AgentRunner.h"
#include "agent/ContextAnnotations.h"
#include "agent/JsonText.h"
#include "cloud/ClaudeClient.h"
#include "render/ImageEncoders.h"
#include "support/BenchApp.h"

namespace pelmora {
namespace {

// QGuiApplication keeps references to argc and argv for its whole life, so both are static here,
// as is the application itself: the first call builds it, later calls do nothing. The platform
// must be set before that, and one already set in the environment wins.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_agent_context";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// The application has to exist before BenchApp is built, hence the call ahead of the static. The
// one instance is shared, so a change a benchmark made to its editor would be seen by those after
// it.
bench::BenchApp& bench() {
    ensureApplication();
    static bench::BenchApp b;
    static const bool opened = [] {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Context");
        project.workspace = Workspace::montage;
        Track texts;
        texts.kind = TrackKind::text;
        for (int i = 0; i < 20; ++i) {
            Clip clip;
            // Starts run from 0 to 9.5. At the playhead of 5 set below, clips 0 to 9 are running,
            // as even clip 0 ends only at 6, and clip 10 starts exactly there.
            clip.start = i * 0.5;
            clip.duration = 6;
            clip.layer.name = "Title " + std::to_string(i);
            TextStyle style;
            style.size = 80;
            clip.layer.content = LayerContent::text(TextContent{"Line number " + std::to_string(i), style});
            // Rows step by 85 but are 100 high, so neighbours overlap by 15. The last one spans
            // 1695 to 1795, still inside the 1920 page.
            clip.layer.frame = {{100, 80.0 + 85 * i}, {880, 100}};
            texts.clips.push_back(clip);
        }
        project.timeline.tracks.push_back(texts);
        ProjectEditor& editor = b.open(project);
        std::set<Uuid> selected;
        for (const Clip& clip : texts.clips) selected.insert(clip.id);
        editor.setSelectedClips(selected);
        editor.setPlayhead(5);
        for (int i = 0; i < 10; ++i) {
            // Heights run from 0.05 to 0.86, in fractions rather than page pixels, so the ten
            // strokes stay apart.
            const double y = 0.05 + 0.09 * i;
            editor.addAgentMark({{0.2, y}, {0.5, y + 0.01}, {0.8, y}});
        }
        return true;
    }();
    (void)opened;
    return b;
}

void BM_GetContext(benchmark::State& state) {
    ProjectEditor& editor = bench().editor();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Building the context and writing it as text are both timed; opening the project was done
        // before the loop.
        const std::string text = jsonAnswerText(makeAgentContext(editor));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetContext)->Unit(benchmark::kMillisecond);

// A frame of 576 x 1024 with some texture, as the composition gives it.
QImage sampleFrame() {
    QImage frame(576, 1024, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            line[4 * x] = static_cast<uchar>(x * 255 / frame.width());
            line[4 * x + 1] = static_cast<uchar>(y * 255 / frame.height());
            // The exclusive or gives fine detail that smooth ramps lack: x = 300, y = 5 gives 297,
            // stored as 41.
            line[4 * x + 2] = static_cast<uchar>((x ^ y) & 0xff);
            // With full alpha the premultiplied colours equal the plain ones, so the channels
            // above need no scaling.
            line[4 * x + 3] = 255;
        }
    }
    return frame;
}

void BM_ViewContextDrawAndEncode(benchmark::State& state) {
    ensureApplication();
    const QImage frame = sampleFrame();
    std::vector<Rect> boxes;
    for (int i = 0; i < 4; ++i) boxes.push_back({{0.1 + 0.2 * i, 0.1}, {0.15, 0.3}});
    std::vector<NumberedMark> marks;
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<Point> points;
        // Each stroke swings 0.02 about its own height (0.5, 0.6, 0.7), so the three never cross,
        // and they stay below the boxes, which end at 0.4.
        for (int k = 0; k < 200; ++k) points.push_back({0.1 + 0.004 * k, 0.5 + 0.1 * i + 0.02 * std::sin(k * 0.1)});
        marks.push_back({points, i + 1});
    }
    for (auto _ : state) {
        const auto drawn = drawContextAnnotations(frame, boxes, marks);
        const auto jpeg = encodeJPEG(*drawn, 0.85);
        benchmark::DoNotOptimize(jpeg->data());
    }
}
BENCHMARK(BM_ViewContextDrawAndEncode)->Unit(benchmark::kMillisecond);

void BM_QImageWriterJpegAlone(benchmark::State& state) {
    ensureApplication();
    const QImage frame = sampleFrame();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // QImageWriter takes quality from 0 to 100, so 85 matches the 0.85 given to encodeJPEG.
        writer.setQuality(85);
        writer.write(frame);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_QImageWriterJpegAlone)->Unit(benchmark::kMillisecond);

// 15 steps of a conversation (a call of get_project answered with an overview each) after a
// first turn with a picture of about 120 KB, and the 16th step to add.
struct Conversation {
    // Holds 31 messages: the opening turn and 15 pairs of step and result. The 16th pair is kept
    // apart so that adding it can be timed.
    Json body;
    Json step;
    Json result;
};

const Conversation& conversation() {
    static const Conversation c = [] {
        bench();
        Conversation made;
        // The length is a multiple of four, so this is valid base64 without padding, and no
        // character needs escaping in JSON.
        const std::string picture(120'000, 'A');
        Json messages = Json::array();
        // In nlohmann's brace lists, a list made up of pairs led by a string becomes an object and
        // other lists become arrays; content is thus an array of two objects.
        messages.push_back({{"role", "user"},
                            {"content", {{{"type", "image"},
                                          {"source", {{"type", "base64"}, {"media_type", "image/jpeg"},
                                                      {"data", picture}}}},
                                         {{"type", "text"}, {"text", "Make the titles pop"}}}}});
        std::string overview = "{\"clips\":[";
        for (int i = 0; i < 60; ++i) overview += "{\"id\":\"C0FFEE00-0000-4000-8000-0000000000AA\",\"start\":1.25},";
        // Every clip above ends with a comma, so an empty object closes the list and keeps the
        // text valid JSON. It travels as a string, so its quotes must be escaped on each write.
        overview += "{}]}";
        made.step = {{"role", "assistant"},
                     {"content", {{{"type", "text"}, {"text", "Looking at the project."}},
                                  {{"type", "tool_use"}, {"id", "toolu_01"}, {"name", "get_project"},
                                   {"input", Json::object()}}}}};
        made.result = {{"role", "user"},
                       {"content", {{{"type", "tool_result"}, {"tool_use_id", "toolu_01"},
                                     {"content", overview}}}}};
        for (int i = 0; i < 15; ++i) {
            messages.push_back(made.step);
            messages.push_back(made.result);
        }
        made.body = {{"max_tokens", AgentRunner::maxTokens},
                     {"system", AgentRunner::systemPrompt()},
                     {"tools", AgentRunner::toolList()},
                     {"messages", std::move(messages)}};
        return made;
    }();
    return c;
}

void BM_AgentRequestBuildAndWrite(benchmark::State& state) {
    const Conversation& c = conversation();
    // A copy, because the loop edits the messages and the shared conversation is const.
    Json body = c.body;
    std::size_t bytes = 0;
    for (auto _ : state) {
        Json& messages = body["messages"];
        messages.push_back(c.step);
        messages.push_back(c.result);
        const std::string text = ClaudeClient::encodePreparedBody(body, "claude-opus-5");
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
        // Takes the pair off again, so every pass writes the same 33 messages instead of a growing
        // body. This removal is timed too.
        messages.erase(messages.end() - 2, messages.end());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AgentRequestBuildAndWrite)->Unit(benchmark::kMillisecond);

void BM_NlohmannDumpPrebuilt(benchmark::State& state) {
    Json body = conversation().body;
    // The pair and the model name go in before the loop, so dump() alone is timed, on the same 33
    // messages.
    body["messages"].push_back(conversation().step);
    body["messages"].push_back(conversation().result);
    body["model"] = "claude-opus-5";
    for (auto _ : state) {
        const std::string text = body.dump();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_NlohmannDumpPrebuilt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
