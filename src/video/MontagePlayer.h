#pragma once
// The montage player: previews the open project's timeline in the editor and keeps the preview
// in step with every edit (nothing to do, a restyle of the current item in place, or a rebuild
// of the composition after a short pause), moves the editor's playhead while playing, and
// offers the transport (seek, play/pause, pause, frame steps). One per open project.
//
// It also holds the montage's exports: the whole montage as an MP4 movie (H.264 or HEVC with AAC
// sound), its start as a looping GIF, its sound as M4A; the user's size and codec choice; the
// export error table. Exports build their own composition at their own scale and use none of a
// preview's state. They block: run them off the main thread. Progress callbacks are called on
// the exporting thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>

#include "model/Project.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Scheduler.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayer.h"
#include "video/FrameSink.h"
#include "video/MovieExport.h"
#include "video/PlayerEditor.h"

namespace pelmora {

struct ExportSettings {
    enum class Resolution { p720, p1080, p1440, p2160 };
    enum class Codec { h264, hevc };

    Resolution resolution = Resolution::p1080;
    Codec codec = Codec::h264;
    // Used instead of the resolution's short side when present and at least 16.
    std::optional<double> exactShortSide;
    // Only the first seconds of the montage when present and above 0 (a shorter one is
    // exported whole).
    std::optional<double> maxLength;

    static const std::vector<Resolution>& allResolutions();
    static const std::vector<Codec>& allCodecs();
    // "720p", "1080p", "2K", "4K"; "H.264", "HEVC".
    static std::string_view rawValue(Resolution resolution);
    static std::string_view rawValue(Codec codec);
    static std::optional<Resolution> resolutionFromRaw(std::string_view text);
    static std::optional<Codec> codecFromRaw(std::string_view text);
    static int shortSide(Resolution resolution);

    bool operator==(const ExportSettings&) const = default;
};

// An export failure in the "Pelmora" domain; `what()` is the user's text. Codes: 1 a frame the
// compositor could not draw, 2 no encoder ("Export isn't available on this computer", "Audio
// export isn't available on this computer"), 3 no sound to export, 4 the GIF could not be
// made (also for a frame rate or length it cannot hold), 5 the GIF could not be written (also
// without any frame), 6 a movie size out of range (a side above kMaxExportSide or below 1), 7
// something other than a file of the kind written stands at the destination (storage/
// ReplaceRule.h: it is kept).
struct ExportError : std::runtime_error {
    ExportError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    static constexpr std::string_view domain = "Pelmora";
    int code;
};

// An export stopped by its cancellation: the file at the destination, if any, is untouched and
// nothing of the new one is left.
struct ExportCancelled : std::runtime_error {
    static constexpr std::string_view message = "The export was cancelled.";
    ExportCancelled() : std::runtime_error(std::string(message)) {}
};

// A view that shows the player: the latest composed frame, and the still above it while a new
// item loads.
class PlayerView {
public:
    // The still to show above the video, or none to hide it.
    virtual void showStill(const std::optional<QImage>& still) = 0;
    // A new frame reached the sink.
    virtual void frameArrived() = 0;
    virtual bool isStillShown() const = 0;
    // Whether it has painted a frame of the current item.
    virtual bool isReadyForDisplay() const = 0;

protected:
    ~PlayerView() = default;
};

class MontagePlayer : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(double)>;

    enum class Update { none, restyled, rebuilt };

    // The longest side a movie export renders, in pixels.
    static constexpr int kMaxExportSide = 8192;
    // Quiet time after an edit before the composition is built again.
    static constexpr double kRebuildDelay = 0.12;
    // The preview's longest side, in pixels.
    static constexpr double kMaxPreviewSide = 1280;
    // Interval of the playhead's updates while playing.
    static constexpr double kPlayheadInterval = 1.0 / 30;

    explicit MontagePlayer(Scheduler& scheduler = Scheduler::main(), QObject* parent = nullptr);
    ~MontagePlayer() override;

    // --- Following the editor ------------------------------------------------------------
    // Starts following the editor (weakly: it must be a QObject) and builds at once.
    void attach(PlayerEditor& editor);
    // The editor whose playhead the transport moves, before it is followed (the editor that
    // makes its player names itself).
    void setEditor(PlayerEditor& editor);
    // The handler installed as the editor's timeline callback.
    void timelineChanged();
    // Replaces the pending rebuild; not immediate: after kRebuildDelay.
    void scheduleRebuild(bool immediate);
    // The in-place check; true when the current item can stay.
    bool update();
    // Stops following: pauses, removes the callback and the playhead updates, cancels the
    // rebuild, hides the still. The item stays.
    void stop();
    // stop, then drops the item and what it was built from.
    void teardown();
    // stop, then the render thread ends once its frame is drawn and nothing is drawn again
    // (CompositionPlayer::endRendering): the process is ending.
    void endRendering();

    // --- Dragging a clip on the paused preview ------------------------------------------------
    // While a clip is dragged, an edit that changes only that clip draws it over the rest of
    // the frame, kept from the drag's first frame, instead of composing the whole frame;
    // endClipDrag composes the frame in full again.
    void beginClipDrag(const Uuid& clip);
    void endClipDrag();
    std::optional<Uuid> draggedClip() const;

    // --- Transport -------------------------------------------------------------------------
    // Snaps to a frame, clamps to the timeline, moves the playhead, seeks exactly.
    void seek(double time);
    void pause();
    void togglePlayback();
    void stepFrames(int count);
    // Silence in place of the mix (while a voice is recorded); the picture plays on.
    void setMuted(bool muted);
    bool isMuted() const { return player_.isMuted(); }

    // --- Stills ------------------------------------------------------------------------------
    // Shows a still on every view (none hides it); the new generation when a still was given.
    std::optional<int> pushStill(const std::optional<QImage>& buffer);
    void hideStill() { pushStill(std::nullopt); }
    // Hides the still once the sink holds a frame of `plan` near `time` (checks every 0.01 s,
    // at most 60, then 0.04 s more), unless a newer still was pushed meanwhile.
    void hideStillWhenReady(std::shared_ptr<const RenderPlan> plan, double time, int generation);

    // The project with every member that cannot change a frame set to a fixed value.
    static Project makePicture(const Project& project);
    // Makes the end of `item` set the editor's isPlaying to false.
    void observeEnd(const std::shared_ptr<PlayerItem>& item);
    std::int64_t countSinkFrames() const { return sink_->frameCount(); }
    // Per view, in the order they were added: (still shown, ready for display).
    std::vector<std::pair<bool, bool>> checkReadyForDisplay() const;

    // --- Observed state --------------------------------------------------------------------
    bool isReady() const { return isReady_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    Update lastUpdate() const { return lastUpdate_; }
    std::int64_t builtRevision() const { return builtRevision_; }
    bool isRebuildPending() const;

    // --- Views -------------------------------------------------------------------------------
    void addView(PlayerView* view);
    void removeView(PlayerView* view);
    const std::shared_ptr<FrameSink>& sink() const { return sink_; }
    // The plan whose frames show the current item (changes with each restyle and rebuild).
    const std::shared_ptr<const RenderPlan>& currentPlan() const { return currentPlan_; }
    // The still shown, if any.
    const std::optional<QImage>& still() const { return still_; }
    CompositionPlayer& player() { return player_; }
    // The scale of the preview of a canvas: at most 1280 pixels on the longer side, never
    // enlarged.
    static double previewScale(const Size& canvas);

    // --- Exports -----------------------------------------------------------------------------
    // The movie's scale from project points to pixels: the short side (exactShortSide when
    // at least 16, else the resolution's) over the canvas's short side (at least 1).
    static double movieScale(const Project& project, const ExportSettings& settings);

    // The montage to an MP4 at `destination` (an existing file is replaced only on success).
    // A set `cancellation` stops it at the next frame with ExportCancelled. `pipeline` shares
    // out the work (the default suits every caller; the pictures are the same either way).
    static void exportMovie(const Project& project, const ExportSettings& settings,
                            const std::filesystem::path& destination, const Progress& progress,
                            const Cancellation* cancellation = nullptr,
                            const ExportPipeline& pipeline = {});
    // The first `maxDuration` seconds as a GIF looping for ever, frames at most `maxSide`
    // pixels on the longer side. A set `cancellation` stops it at the next frame with
    // ExportCancelled.
    static void exportGIF(const Project& project, const std::filesystem::path& destination,
                          double maxSide, double fps, double maxDuration,
                          const Progress& progress = {},
                          const Cancellation* cancellation = nullptr);
    // The mixed sound as M4A. A set `cancellation` stops it at the next chunk with
    // ExportCancelled.
    static void exportSound(const Project& project, const std::filesystem::path& destination,
                            const Progress& progress = {},
                            const Cancellation* cancellation = nullptr);

signals:
    void isReadyChanged(bool ready);
    void lastErrorChanged(const std::optional<std::string>& error);

private:
    // What shapes a clip's timing and sound beside the composition's structure: a ramp places
    // the source in pieces, ducking and voice clean-up are in the audio mix. A change rebuilds,
    // or the preview would keep playing the old settings.
    struct ClipShaping {
        Uuid clip;
        std::optional<SpeedRamp> speedRamp;
        std::optional<Duck> duck;
        std::optional<VoiceClean> voice;
        bool operator==(const ClipShaping&) const = default;
    };
    static std::vector<ClipShaping> clipShaping(const Project& project);

    struct Built {
        CompositionBuilder::Output output;
        CompositionStructure structure;
        std::vector<ClipShaping> shaping;
        Project picture;
    };

public:
    struct BuildResult;

private:
    // The dragged clip's live edit for this picture: a new key whenever the rest changed.
    std::optional<LiveClipEdit> liveEdit(const Project& picture);
    PlayerEditor* liveEditor() const;
    double duration() const;
    void startRebuild(std::uint64_t generation);
    void install(std::uint64_t generation, std::int64_t revision,
                 std::shared_ptr<BuildResult> result);
    void setLastError(std::optional<std::string> error);
    void setIsReady(bool ready);
    void cancelRebuild();
    void checkStill(std::shared_ptr<const RenderPlan> plan, double time, int generation,
                    int checks);

    Scheduler& scheduler_;
    CompositionPlayer player_;
    std::shared_ptr<FrameSink> sink_ = std::make_shared<FrameSink>();
    PlayerEditor* editor_ = nullptr;
    QPointer<QObject> editorObject_;
    bool hasEditorObject_ = false;
    bool isReady_ = false;
    std::optional<std::string> lastError_;
    std::optional<int> timeObserver_;
    // Each schedule, cancel, stop and teardown moves the generation on; a build installs only
    // when it is still the latest.
    std::uint64_t rebuildGeneration_ = 0;
    std::unique_ptr<ScheduledTask> rebuildTimer_;
    std::optional<std::uint64_t> runningGeneration_;
    std::int64_t builtRevision_ = -1;
    std::optional<Built> built_;
    std::shared_ptr<const RenderPlan> currentPlan_;
    std::shared_ptr<PlayerItem> endObserved_;
    std::vector<PlayerView*> views_;
    std::optional<QImage> still_;
    int stillGeneration_ = 0;
    std::unique_ptr<ScheduledTask> stillTask_;
    Update lastUpdate_ = Update::none;
    // The clip being dragged, the picture without it at the last edit, and that picture's key.
    struct ClipDrag {
        Uuid clip;
        std::optional<Project> rest;
        std::uint64_t key = 0;
    };
    std::optional<ClipDrag> drag_;
    std::uint64_t dragKeys_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pelmora
