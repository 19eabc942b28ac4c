// The montage utilities: beats, the canvas behind the clips, green screen keying, the brand kit
// and undo.

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipSettings.h"
#include "model/AIError.h"

namespace pelmora::CoreTools {

namespace {

std::string toLowerASCII(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const RGBA keyGreen{0, 177.0 / 255, 64.0 / 255, 1};
const RGBA keyBlue{0, 71.0 / 255, 187.0 / 255, 1};

// Awaits the editor's beat detection of one clip and gives the tempo it yields. The detection
// may end at once (no such clip): then the task goes on without suspending. When the editor is
// torn down meanwhile (the project was closed) it drops its callback uncalled: the last copy's
// end resumes the task with no tempo, so that the call still answers.
class BeatDetection {
public:
    BeatDetection(std::shared_ptr<ProjectEditor> editor, Uuid clip)
        : editor_(std::move(editor)), clip_(clip) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) {
        state_ = std::make_shared<State>();
        auto guard = std::make_shared<Guard>(state_);
        editor_->detectBeats(clip_, [guard](std::optional<double> bpm) { guard->finish(bpm); });
        if (state_->finished) return false;
        state_->awaiting = awaiting;
        return true;
    }
    std::optional<double> await_resume() const { return state_->bpm; }

private:
    struct State {
        std::coroutine_handle<> awaiting;
        std::optional<double> bpm;
        bool finished = false;
    };
    // Owned by the callback's copies only.
    struct Guard {
        std::shared_ptr<State> state;

        explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        void finish(std::optional<double> bpm) {
            if (state->finished) return;
            state->finished = true;
            state->bpm = bpm;
            if (state->awaiting) std::exchange(state->awaiting, {}).resume();
        }
        ~Guard() {
            // Dropped uncalled while the task waits: resume it at the main thread's next turn.
            if (state->awaiting)
                runOnMain([handle = std::exchange(state->awaiting, {})] { handle.resume(); });
        }
    };

    std::shared_ptr<ProjectEditor> editor_;
    Uuid clip_;
    std::shared_ptr<State> state_;
};

// Awaits the editor's freeze frame and gives the message of its failure, if it failed. Like the
// beat detection, a callback dropped uncalled (the project was closed meanwhile) resumes the task
// all the same, as a failure: no still was added.
class FreezeFrame {
public:
    explicit FreezeFrame(std::shared_ptr<ProjectEditor> editor) : editor_(std::move(editor)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) {
        state_ = std::make_shared<State>();
        auto guard = std::make_shared<Guard>(state_);
        editor_->freezeFrame(
            [guard](std::optional<std::string> failure) { guard->finish(std::move(failure)); });
        if (state_->finished) return false;
        state_->awaiting = awaiting;
        return true;
    }
    std::optional<std::string> await_resume() const { return state_->failure; }

private:
    struct State {
        std::coroutine_handle<> awaiting;
        bool finished = false;
        std::optional<std::string> failure =
            std::string(ProjectEditor::freezeFailedMessage);
    };
    struct Guard {
        std::shared_ptr<State> state;

        explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        void finish(std::optional<std::string> failure) {
            if (state->finished) return;
            state->finished = true;
            state->failure = std::move(failure);
            if (state->awaiting) std::exchange(state->awaiting, {}).resume();
        }
        ~Guard() {
            if (state->awaiting)
                runOnMain([handle = std::exchange(state->awaiting, {})] { handle.resume(); });
        }
    };

    std::shared_ptr<ProjectEditor> editor_;
    std::shared_ptr<State> state_;
};

}  // namespace

Task<Answer> freezeFrame(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    if (std::optional<double> time = args::readDouble(arguments, "time"))
        editor->setPlayhead(std::max(boundSeconds(*time), 0.0));
    // A freeze that failed says why instead of claiming a still that isn't there.
    if (std::optional<std::string> failure = co_await FreezeFrame(editor))
        throw AIError(*failure);
    co_return "Freeze frame added.";
}

Task<Answer> detectBeats(Json arguments) {
    // Held by this frame: the editor outlives a close while the sound is read.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    if (!id) throw AIError("unknown clip_id");
    const std::optional<double> bpm = co_await BeatDetection(editor, *id);

    Json beats = Json::array();
    for (const double time : editor->getBeatTimes())
        beats.push_back(AgentTools::roundHundredths(time));
    co_return Json{{"bpm", bpm ? Json(std::round(*bpm * 10) / 10) : Json(nullptr)},
                   {"beats", std::move(beats)}};
}

Answer cutToBeats(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    // Whole numbers beyond the int range count as the largest one rather than as absent.
    const std::int64_t asked =
        ToolArguments::readInteger(args::find(arguments, "beats_per_clip")).value_or(2);
    const int beatsPerClip =
        asked < 2 ? 1 : static_cast<int>(std::min<std::int64_t>(asked, INT_MAX));
    editor.cutToBeat(beatsPerClip);
    return "Main track cut to the beat.";
}

Answer setCanvas(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    std::optional<CanvasFill> fill;
    if (auto text = args::readText(arguments, "fill")) {
        const std::string name = toLowerASCII(*text);
        if (name == "black") {
            fill = CanvasFill::black();
        } else if (name == "blur") {
            fill = CanvasFill::blur();
        } else if (auto color = RGBA::parseHex(name)) {
            fill = CanvasFill::color(*color);
        } else {
            throw AIError("fill must be black, blur or a hex color");
        }
    }
    if (fill) editor.editCanvasFill("Canvas", *fill);
    if (auto fps = args::readWholeNumber(arguments, "fps"))
        if (*fps == 24 || *fps == 25 || *fps == 30 || *fps == 60)
            editor.setFrameRate("Frame rate", *fps);
    return "Canvas updated.";
}

Answer chromaKey(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    if (!id) throw AIError("unknown clip_id");
    const bool enabled = args::readFlag(arguments, "enabled").value_or(true);

    ChromaKeyEffect effect{keyGreen, 0.35, 0.12, 0.6};
    if (auto text = args::readText(arguments, "color")) {
        const std::string name = toLowerASCII(*text);
        if (name == "blue")
            effect.color = keyBlue;
        else if (name != "green")
            effect.color = RGBA::parseHex(name).value_or(keyGreen);
    }
    if (auto strength = args::readDouble(arguments, "strength"))
        effect.strength = std::clamp(*strength, 0.0, 1.0);

    setClipChromaKey(editor, *id, enabled ? std::optional<ChromaKeyEffect>(effect) : std::nullopt,
                     "Chroma key (agent)");
    return enabled ? "Chroma key on." : "Chroma key off.";
}

Answer getBrand(AppModel& app, const Json&) {
    const BrandKit kit = app.getBrand().getKit();
    Json colors = Json::array();
    for (const RGBA& color : kit.colors) colors.push_back(color.makeHexString());
    Json logos = Json::array();
    for (const Uuid& logo : kit.logos) logos.push_back(logo.toString());
    return Json{{"name", kit.name},
                {"colors", std::move(colors)},
                {"heading_font", kit.headingFont ? Json(*kit.headingFont) : Json(nullptr)},
                {"body_font", kit.bodyFont ? Json(*kit.bodyFont) : Json(nullptr)},
                {"logo_asset_ids", std::move(logos)}};
}

Answer undo(AppModel& app, const Json&) {
    requireEditor(app).undo();
    return "Undone.";
}

}  // namespace pelmora::CoreTools
