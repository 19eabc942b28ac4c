// The "checks" group: the checks demo project, given a spoken voice-over and a music bed when
// this computer has an American English voice, reviewed in full (sound checks included); a
// summary line and one line per finding, the export checks panel with the findings and with
// an empty list, and a still of the project.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QVBoxLayout>

#include "automation/ChecksGroup.h"

#include "appmodel/AppModel.h"
#include "automation/ChecksProject.h"
#include "automation/DemoFilms.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/ToneWav.h"
#include "editor/ProjectEditor.h"
#include "agent/EditorCompletion.h"
#include "sound/LocalVoices.h"
#include "state/MediaLibrary.h"
#include "study/VideoCheck.h"
#include "ui/frame/ExportSheet.h"
#include "video/CompositionStills.h"

namespace pelmora::Shots {

namespace {

constexpr std::string_view kChecksVoiceOver =
    "This is the one thing nobody tells you about editing: cut sooner than feels right.";
// The tone is generated at this length and its clip is laid at the same length, so the clip covers
// the whole tone.
constexpr double kChecksMusicLength = 14.0;

// The clip refers to the asset by id only, so the asset has to be in the library before this is
// called. The volume is a factor on the clip: with 0.25 for the voice and 1.0 for the music, the
// bed gets four times the voice's factor.
Clip makeChecksSoundClip(const Asset& asset, const char* name, double start, double duration,
                         double volume) {
    Layer layer;
    layer.name = name;
    layer.content = LayerContent::audio(MediaContent{asset.id});
    Clip clip = Seed::makePlainClip(std::move(layer), start, duration);
    clip.volume = volume;
    return clip;
}

// Each call adds a new track, which lets the voice and the music run at the same time.
void appendChecksSoundTrack(Project& project, Clip clip) {
    Track track;
    track.kind = TrackKind::audio;
    track.clips.push_back(std::move(clip));
    project.timeline.tracks.push_back(std::move(track));
}

// The voice-over spoken, imported and laid over a music bed; the project unchanged when any
// step gives nothing.
Task<void> addChecksVoiceAndMusic(std::shared_ptr<ShotSession> session, Project& project,
                                  std::string voiceID) {
    // The lambda takes its own copy of the voice ID because it runs on a worker. A standard
    // exception from the synthesis becomes an empty result there, so it ends this step quietly
    // instead of travelling on through the coroutine.
    auto speaking = onWorker([voiceID]() -> std::optional<std::filesystem::path> {
        try {
            return LocalVoices::synthesize(kChecksVoiceOver, voiceID, LocalVoices::defaultRate);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
    // The project is held by reference across this wait and the next, so the caller must keep it
    // alive until the task has finished; runChecksGroup does so by awaiting the task before it
    // moves the project on.
    const std::optional<std::filesystem::path> spoken = co_await speaking;
    if (!spoken) co_return;
    MediaLibrary& library = session->app().getLibrary();
    // The QPointer becomes null if the library is destroyed while the import is under way, where a
    // plain pointer would dangle.
    auto importing = MediaLibrary::importFilesOffMain(QPointer<MediaLibrary>(&library), {*spoken},
                                                      AssetOrigin::imported());
    const std::vector<Asset> imported = co_await importing;
    if (imported.empty()) co_return;
    const Asset voice = imported.front();
    const std::optional<Asset> music =
        session->app().getLibrary().addData(Seed::makeToneWAV(kChecksMusicLength), AssetKind::audio,
                                            "Music", "wav", AssetOrigin::imported(), {});
    if (!music) co_return;
    // Both tracks are appended only here, after the last step that can fail, so no early return
    // leaves a voice without its music. The voice starts one second in and runs for the length of
    // the imported asset.
    appendChecksSoundTrack(project, makeChecksSoundClip(voice, "Voice", 1.0, voice.duration, 0.25));
    appendChecksSoundTrack(project,
                           makeChecksSoundClip(*music, "Music", 0, kChecksMusicLength, 1.0));
}

// The export checks panel inset on every edge, at the panel's width.
QWidget* makePaddedChecks(ProjectEditor& editor, std::vector<VideoCheck> given) {
    auto* panel = new ExportChecks(editor, [](const VideoCheck&) {}, std::move(given));
    return padExportChecks(panel);
}

}  // namespace

// The layout makes the host the parent of the panel, so deleting the host deletes both. The side
// margins leave the panel 480 - 2 × 26 = 428 points, and the stretch below it takes up spare
// height that would otherwise go to the panel.
QWidget* padExportChecks(QWidget* checks) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->addWidget(checks);
    layout->addStretch(1);
    host->setFixedWidth(480);
    return host;
}

// The text is cut at 95 characters if it should ever be longer, since snprintf keeps within the
// buffer and ends it with a null. For example, 7 findings in 3.24 seconds give "PERF checks: 7
// findings in 3.2 s".
std::string describeChecksSummary(std::size_t count, double seconds) {
    char line[96];
    std::snprintf(line, sizeof line, "PERF checks: %zu findings in %.1f s", count, seconds);
    return line;
}

std::string describeCheckFinding(const VideoCheck& check) {
    return "PERF " + std::string(getRawValue(check.weight)) + " " + VideoChecks::formatClock(check.time) + " " +
           std::string(getRawValue(check.kind)) + ": " + check.title + " | " + check.detail;
}

Task<void> runChecksGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> /*demo*/) {
    AppModel& app = session->app();
    app.closeEditor();
    Project project = Seed::makeChecksProject();
    const std::vector<LocalVoices::Voice> voices = LocalVoices::listVoices(std::string("en-US"));
    if (!voices.empty()) {
        auto adding = addChecksVoiceAndMusic(session, project, voices.front().id);
        co_await adding;
    }
    app.openEditor(std::move(project));
    // Sharing ownership keeps the editor object in memory across the waits below even if the
    // application lets go of it. That does not mean it is still in use, so isAlive is asked again
    // after each wait before the editor is touched.
    const std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    editor->setWorkspace(Workspace::montage);
    // The steady clock does not jump when the system time is changed, so the measured span cannot
    // come out negative.
    const auto start = std::chrono::steady_clock::now();
    // Wraps the callback form of reviewVideo so that it can be awaited. The lambda holds its own
    // share of the editor.
    EditorCompletion<std::vector<VideoCheck>> reviewing(
        [editor](auto done) { editor->reviewVideo(true, std::move(done)); });
    const std::optional<std::vector<VideoCheck>> reviewed = co_await reviewing;
    // A review that ends without a result is treated like one that found nothing: the summary then
    // counts 0 findings and the first panel is given an empty list.
    const std::vector<VideoCheck> findings = reviewed.value_or(std::vector<VideoCheck>{});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    session->print(describeChecksSummary(findings.size(), seconds));
    for (const VideoCheck& check : findings) session->print(describeCheckFinding(check));
    if (!editor->isAlive()) co_return;

    {
        auto shot = captureView(session, makePaddedChecks(*editor, findings), "24-checks-export",
                                QSize(480, 420), 1.2);
        co_await shot;
    }
    if (!editor->isAlive()) co_return;
    {
        auto shot = captureView(session, makePaddedChecks(*editor, {}), "24a-checks-clean",
                                QSize(480, 110), 0.8);
        co_await shot;
    }
    if (!editor->isAlive()) co_return;
    // A render that gives nothing simply leaves this picture out; no line is printed for it.
    if (const auto still = CompositionBuilder::renderStill(editor->getProject(), 1.5, 640))
        writeShot(*session, *still, "24b-checks-frame");
}

}  // namespace pelmora::Shots
