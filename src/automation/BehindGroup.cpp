// The "behind" group: a video the operator names, a word laid behind its subject; stills with
// the word in front and behind, the inspector on the word, two measured playback passes, the
// review and the export.

#include "automation/BehindGroup.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QImage>
#include <QPointer>

#include "agent/EditorCompletion.h"
#include "appmodel/AppModel.h"
#include "automation/BlockSheets.h"
#include "automation/ChecksGroup.h"
#include "automation/DemoFilms.h"
#include "automation/ExportOffMain.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/ShotSizeOverride.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Pause.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "video/CompositionPlayer.h"
#include "video/CompositionStills.h"
#include "video/MontagePlayer.h"

namespace pelmora::Shots {

namespace {

// The project builder gets this as the scene's length, but the still moments and the export line
// use the duration computed from the finished timeline.
constexpr double kBehindLength = 8;
constexpr double kBehindStillSide = 1280;
// drawImageRows scales each still to this height and keeps its proportions, so a 1280 by 720
// picture is drawn 924 wide.
constexpr int kBehindRowHeight = 520;

double secondsSinceBehind(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A cancelled wait counts as run out.
Task<void> waitBehind(std::shared_ptr<ShotSession> session, double seconds) {
    try {
        auto wait = pause(session->clock(), std::chrono::duration_cast<Scheduler::Clock::duration>(
                                                std::chrono::duration<double>(seconds)));
        co_await wait;
    } catch (const TaskCancelled&) {
    }
}

// Plays three seconds from half a second in and prints what that cost. Both counters keep running
// between passes, so the figures are differences against readings taken just before playback. The
// shared pointer keeps the editor's memory valid across the waits, but the editor can be shut
// meanwhile, hence a check of isAlive after each one.
Task<void> runBehindPass(std::shared_ptr<ShotSession> session,
                         std::shared_ptr<ProjectEditor> editor, int pass) {
    MontagePlayer& player = editor->getPlayer();
    player.seek(0.5);
    {
        auto wait = waitBehind(session, 1);
        co_await wait;
    }
    if (!editor->isAlive()) co_return;
    // Read after the one second wait, so that frames and mattes caused by the seek within that
    // second stay out of the pass.
    const std::int64_t mattes = SubjectMatte::getComputedCount();
    const std::int64_t frames = player.countSinkFrames();
    const double filmStart = player.player().currentTime();
    player.togglePlayback();
    {
        auto wait = waitBehind(session, 3);
        co_await wait;
    }
    if (!editor->isAlive()) co_return;
    // The film position is read before pausing and shows how far playback really got: from 0.5 to
    // 3.4 prints 2.90 s of film for the 3 s waited.
    const double filmEnd = player.player().currentTime();
    player.pause();
    session->print(describeBehindPass(pass, player.countSinkFrames() - frames, filmEnd - filmStart,
                                      SubjectMatte::getComputedCount() - mattes));
}

}  // namespace

// The whole text has to be the number, whatever the locale: "12.5" gives 12.5, while "12.5s", "
// 12", "+3" and "" give 0. A minus sign is accepted, so "-2" gives -2.
double readBehindStart(const char* text) {
    if (!text) return 0;
    const std::string_view view(text);
    double value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The first test catches text that is no number or is out of range, the second anything left
    // after the number, the third "inf" and "nan", which from_chars parses without an error.
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value))
        return 0;
    return value;
}

// The result is a list because the importer takes one, and an empty list tells callers to skip the
// import. The error_code overload turns a missing or unreadable path into false instead of an
// exception. Symbolic links are followed, so a link to a regular file is kept.
std::vector<std::filesystem::path> keepRegularFile(const char* path) {
    if (!path || !*path) return {};
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    return {std::filesystem::path(path)};
}

// The counts are cast to long long because the type behind std::int64_t differs between platforms
// and %lld must match exactly.
std::string describeBehindPass(int pass, std::int64_t frames, double film, std::int64_t mattes) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "PERF behind, pass %d: %lld frames drawn in 3 s (%.2f s of film), %lld of them "
                  "looked at",
                  pass, static_cast<long long>(frames), film, static_cast<long long>(mattes));
    return line;
}

// Runs only when PELMORA_BEHIND_FILE is set; an unset variable, a file that imports nothing or a
// first asset that is no video ends the group without a printed line. The session is taken by
// value so that the coroutine keeps it alive across its waits.
Task<void> runBehindGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> /*demo*/) {
    const char* file = std::getenv("PELMORA_BEHIND_FILE");
    if (!file) co_return;
    AppModel& app = session->app();
    std::vector<Asset> imported;
    // With no usable file the import is skipped and the list stays empty, which the check below
    // turns into an exit. The QPointer becomes null if the library is destroyed while the import
    // is pending.
    if (std::vector<std::filesystem::path> files = keepRegularFile(file); !files.empty()) {
        auto importing = MediaLibrary::importFilesOffMain(
            QPointer<MediaLibrary>(&app.getLibrary()), std::move(files), AssetOrigin::imported());
        imported = co_await importing;
    }
    if (imported.empty() || imported.front().kind != AssetKind::video) co_return;
    const char* word = std::getenv("PELMORA_BEHIND_WORD");
    // Only an unset word falls back to "LISTEN"; one set to "" is passed on as it is. An unset
    // start reads as 0.
    const std::optional<Seed::FilmAndClip> film =
        Seed::makeBehindProject(imported.front(), readBehindStart(std::getenv("PELMORA_BEHIND_START")),
                                kBehindLength, word ? word : "LISTEN");
    // An audio-only movie has no picture size: nothing to show.
    if (!film) co_return;
    const Project& behind = film->project;
    // A copy that differs only in the word's clip no longer lying behind the subject, so that two
    // stills of one moment can be compared directly.
    Project front = behind;
    front.timeline.clearBehindSubject(film->clip.id);
    const double duration = behind.timeline.computeDuration();

    // Row 0 takes the word in front and row 1 the word behind, one picture per moment. A failed
    // grab adds nothing, so later pictures in that row move one place left.
    std::vector<std::vector<QImage>> rows(2);
    for (const double moment : scaleValues({0.15, 0.4, 0.65, 0.9}, duration)) {
        auto frontGrab = CompositionBuilder::grabFrame(front, moment, kBehindStillSide);
        if (const std::optional<QImage> picture = co_await frontGrab)
            rows[0].push_back(*picture);
        auto behindGrab = CompositionBuilder::grabFrame(behind, moment, kBehindStillSide);
        if (const std::optional<QImage> picture = co_await behindGrab)
            rows[1].push_back(*picture);
    }
    if (!rows[0].empty() || !rows[1].empty())
        if (const std::optional<QImage> sheet = drawImageRows(rows, kBehindRowHeight))
            writeShot(*session, *sheet, "22-behind-stills");

    app.closeEditor();
    // The project with the word behind is the one opened, so playback, review and export all
    // include the matte work.
    app.openEditor(behind);
    const std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    editor->setWorkspace(Workspace::montage);
    editor->setSelectedClips({film->clip.id});
    {
        auto shot = captureView(session, new ClipInspector(*editor), "22a-behind-inspector",
                                QSize(300, 620), 1.2);
        co_await shot;
    }
    if (!editor->isAlive()) co_return;
    editor->getPlayer().setMuted(true);
    // Both passes play the same stretch, so the second line shows how many mattes are still
    // computed once the first has been through it.
    for (int pass = 1; pass <= 2; ++pass) {
        auto running = runBehindPass(session, editor, pass);
        co_await running;
        if (!editor->isAlive()) co_return;
    }
    editor->getPlayer().setMuted(false);

    const auto reviewStart = std::chrono::steady_clock::now();
    // EditorCompletion lets the coroutine await a call that reports through a callback. A review
    // that ends without a result becomes an empty list and is printed as 0 findings.
    EditorCompletion<std::vector<VideoCheck>> reviewing(
        [editor](auto done) { editor->reviewVideo(true, std::move(done)); });
    const std::optional<std::vector<VideoCheck>> reviewed = co_await reviewing;
    const std::vector<VideoCheck> findings = reviewed.value_or(std::vector<VideoCheck>{});
    {
        char line[96];
        std::snprintf(line, sizeof line, "PERF behind, last look: %zu findings in %.1f s",
                      findings.size(), secondsSinceBehind(reviewStart));
        session->print(line);
    }
    for (const VideoCheck& check : findings) session->print(describeCheckFinding(check));
    // Printing the findings needs no editor, but the export below reads its project, so the check
    // stands between them.
    if (!editor->isAlive()) co_return;

    const std::filesystem::path movie = session->folder() / "22b-behind.mp4";
    const auto exportStart = std::chrono::steady_clock::now();
    // The project is copied into the closure here, before the work leaves this thread, so the
    // export doesn't read the live editor.
    auto exporting = exportOffMain([project = editor->getProject(), movie] {
        ExportSettings settings;
        settings.resolution = ExportSettings::Resolution::p1080;
        settings.codec = ExportSettings::Codec::h264;
        // PELMORA_SHOT_REEL_SIDE (16 to 720 pixels): the process tests export small.
        if (const std::optional<int> side = shotSizeOverride("PELMORA_SHOT_REEL_SIDE", 16, 720))
            settings.exactShortSide = *side;
        // PELMORA_SHOT_REEL_SPAN (1 to 3600 s): only the film's first seconds.
        if (const std::optional<int> span = shotSizeOverride("PELMORA_SHOT_REEL_SPAN", 1, 3600))
            settings.maxLength = *span;
        MontagePlayer::exportMovie(project, settings, movie, {});
    });
    // The export hands its exception back as a value; a null pointer means that it succeeded.
    const std::exception_ptr failure = co_await exporting;
    if (failure) {
        session->print("EXPORT behind failed " + failureMessage(failure));
        co_return;
    }
    // The buffer holds just the figures; the path can be longer than 64 characters and is joined
    // as a string.
    char line[64];
    std::snprintf(line, sizeof line, " %.1f s of film in %.1f s", duration,
                  secondsSinceBehind(exportStart));
    session->print("EXPORT " + movie.string() + line);
}

}  // namespace pelmora::Shots
