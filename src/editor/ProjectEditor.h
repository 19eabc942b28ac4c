#pragma once
// The one controller of an open project. Every change to the project goes through it as a
// named, undoable edit; it also holds the editing state of the three workspaces (selection,
// tools, zoom, playhead, panels, readouts) and saves the project by debounce.
//
// Main thread only. Observed fields tell `changed` with the field when they are assigned a
// value that differs from the current one (the project is compared as a whole value); plain
// fields tell nobody. Views follow `settled` instead: the same news, at once for a change made
// outside a change batch, and once per field at the end of the turn for the changes made in
// batches (ChangeBatch.h). Delayed work (the save, the end of a timed gesture) runs on the host's
// scheduler and dies with the editor; background work comes back to the main thread and is
// dropped when the editor has been torn down in the meantime.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include "autoedit/KeptRange.h"
#include "autoedit/MusicEdit.h"
#include "autoedit/ScriptVideo.h"
#include "autoedit/TalkDesign.h"
#include "editor/AgentMark.h"
#include "editor/CanvasTransform.h"
#include "editor/EditKey.h"
#include "editor/EditorHost.h"
#include "editor/EditorTools.h"
#include "editor/LayerArrangement.h"
#include "editor/LayerChanges.h"
#include "editor/RasterPreview.h"
#include "platform/core/Scheduler.h"
#include "editor/SelectionModify.h"
#include "editor/SnappedTime.h"
#include "editor/StudyRequest.h"
#include "model/Asset.h"
#include "model/Date.h"
#include "model/Geometry.h"
#include "model/Project.h"
#include "model/Uuid.h"
#include "model/Workspace.h"
#include "render/RenderScope.h"
#include "render/SelectionMode.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfile.h"
#include "sound/Transcript.h"
#include "study/VideoCheck.h"
#include "video/PlayerEditor.h"

namespace pelmora {

class MontagePlayer;
struct RushPlan;

// One step of the history: the name of the action the user sees and the whole project as it
// was before it. Snapshots share every unchanged page, layer, track and clip.
struct UndoEntry {
    std::string name;
    Project project;
};

// The names the history panel shows.
struct EditorHistory {
    std::vector<std::string> applied;  // oldest first
    std::vector<std::string> undone;   // the next to redo first
    bool operator==(const EditorHistory&) const = default;
};

// The observed fields with their getters and setters (getX / setX), other than `project` and
// `workspace`, which have rules of their own. Columns: type, field, capitalised name, value
// in a new editor.
#define PELMORA_EDITOR_OBSERVED_FIELDS(X)                                          \
    X(Uuid, currentDesignID, CurrentDesignID, Uuid::random())                      \
    X(std::set<Uuid>, selection, Selection, {})                                    \
    X(std::optional<Uuid>, editingTextID, EditingTextID, std::nullopt)             \
    X(double, zoom, Zoom, 0.35)                                                    \
    X(std::int64_t, fitRequest, FitRequest, 0)                                     \
    X(std::optional<DesignPanel>, panel, Panel, DesignPanel::elements)             \
    X(bool, showsPro, ShowsPro, false)                                             \
    X(ProTab, proTab, ProTab, ProTab::layers)                                      \
    X(CanvasTool, tool, Tool, CanvasTool::move)                                    \
    X(bool, autoSelectGroup, AutoSelectGroup, false)                               \
    X(std::optional<DistortMode>, distortMode, DistortMode, std::nullopt)          \
    X(std::optional<DocumentSheet>, documentSheet, DocumentSheet, std::nullopt)    \
    X(bool, showsRulers, ShowsRulers, false)                                       \
    X(bool, showsGuides, ShowsGuides, true)                                        \
    X(bool, showsGrid, ShowsGrid, false)                                           \
    X(double, gridSpacing, GridSpacing, 100)                                       \
    X(Rect, pageInViewport, PageInViewport, {})                                    \
    X(SelectionMode, selectionMode, SelectionMode, SelectionMode::replace)         \
    X(bool, marqueeEllipse, MarqueeEllipse, false)                                 \
    X(bool, polygonLasso, PolygonLasso, false)                                     \
    X(double, wandTolerance, WandTolerance, 32)                                    \
    X(bool, wandContiguous, WandContiguous, true)                                  \
    X(ToneMode, toneMode, ToneMode, ToneMode::dodge)                               \
    X(ToneRange, toneRange, ToneRange, ToneRange::midtones)                        \
    X(FocusMode, focusMode, FocusMode, FocusMode::blur)                            \
    X(LiquifyMode, liquifyMode, LiquifyMode, LiquifyMode::forward)                 \
    X(bool, gradientRadial, GradientRadial, false)                                 \
    X(bool, bucketFill, BucketFill, false)                                         \
    X(BrushSettings, brush, Brush, {})                                             \
    X(std::optional<Uuid>, imageEditLayerID, ImageEditLayerID, std::nullopt)       \
    X(std::optional<PixelSelection>, pixelSelection, PixelSelection, std::nullopt) \
    X(std::optional<RasterPreview>, rasterPreview, RasterPreview, std::nullopt)    \
    X(std::vector<SnapGuide>, snapGuides, SnapGuides, {})                          \
    X(bool, showsAnimate, ShowsAnimate, false)                                     \
    X(bool, showsMusicEdit, ShowsMusicEdit, false)                                 \
    X(std::optional<Uuid>, currentSceneID, CurrentSceneID, std::nullopt)           \
    X(std::optional<Uuid>, selected3D, Selected3D, std::nullopt)                   \
    X(double, time3D, Time3D, 0)                                                   \
    X(bool, playing3D, Playing3D, false)                                           \
    X(std::optional<StudyRequest>, studyRequest, StudyRequest, std::nullopt)       \
    X(std::optional<std::string>, inspectorAnchor, InspectorAnchor, std::nullopt)  \
    X(std::optional<CanvasReadout>, canvasReadout, CanvasReadout, std::nullopt)    \
    X(std::int64_t, promptFocus, PromptFocus, 0)                                   \
    X(std::optional<Uuid>, cutoutRefineID, CutoutRefineID, std::nullopt)           \
    X(CutoutBrush, cutoutBrush, CutoutBrush, {})                                   \
    X(std::optional<Uuid>, rushRequest, RushRequest, std::nullopt)                 \
    X(std::optional<std::string>, captionsBusy, CaptionsBusy, std::nullopt)        \
    X(double, playhead, Playhead, 0)                                               \
    X(std::set<Uuid>, selectedClips, SelectedClips, {})                            \
    X(double, pixelsPerSecond, PixelsPerSecond, 60)                                \
    X(std::optional<double>, timelineGuide, TimelineGuide, std::nullopt)           \
    X(std::optional<ClipReadout>, clipReadout, ClipReadout, std::nullopt)          \
    X(bool, isPlaying, IsPlaying, false)                                           \
    X(MontagePanel, montagePanel, MontagePanel, MontagePanel::media)               \
    X(std::string, clipInspectorTab, ClipInspectorTab, "base")                     \
    X(std::vector<AgentMark>, agentMarks, AgentMarks, {})                          \
    X(bool, isMarking, IsMarking, false)                                           \
    X(bool, snapping, Snapping, true)                                              \
    X(bool, showsFullPreview, ShowsFullPreview, false)                             \
    X(std::optional<Date>, lastSaved, LastSaved, std::nullopt)                     \
    X(std::optional<Uuid>, returnClipID, ReturnClipID, std::nullopt)               \
    X(std::int64_t, revision, Revision, 0)

#define PELMORA_EDITOR_FIELD_CASE_(Type, name, Name, initial) name,

// Names the observed field a notification is about.
enum class EditorField {
    project,
    workspace,
    PELMORA_EDITOR_OBSERVED_FIELDS(PELMORA_EDITOR_FIELD_CASE_)
};

#undef PELMORA_EDITOR_FIELD_CASE_

class ProjectEditor : public QObject, public PlayerEditor {
    Q_OBJECT

public:
    using ProjectChange = std::function<void(Project&)>;
    using DesignChange = std::function<void(Design&)>;
    using ClipChange = std::function<void(Clip&)>;

    // Most undo entries kept; the oldest goes first.
    static constexpr std::size_t maxUndoEntries = 200;
    // Quiet time after the last change before the project is saved.
    static constexpr Scheduler::Clock::duration saveDelay = std::chrono::milliseconds(1200);
    // Quiet time after the last timed live edit before its gesture ends.
    static constexpr Scheduler::Clock::duration liveEndDelay = std::chrono::milliseconds(700);
    // Keyed edits closer than this to the previous one join its undo entry.
    static constexpr Scheduler::Clock::duration keyedJoinWindow = std::chrono::milliseconds(1000);
    // Longest side of a thumbnail, in pixels.
    static constexpr int thumbnailSize = 480;
    static constexpr std::string_view saveFailedMessage = "The project couldn't be saved";
    // Every edit form refuses a result holding a number that is not finite.
    static constexpr std::string_view nonFiniteMessage =
        "That change wasn't made: it needs a number that isn't finite";

    // Opens `project` for `app`. A project without pages gets one white "Page 1" of its
    // format's size; that makes no undo entry, no revision and no pending save.
    ProjectEditor(Project project, EditorHost& app, QObject* parent = nullptr);
    ~ProjectEditor() override;

    EditorHost& getApp() const { return app_; }

    // --- Observed state --------------------------------------------------------------------

    const Project& getProject() const { return project_; }
    void setProject(Project project);

    Workspace getWorkspace() const { return workspace_; }
    // Switches the workspace shown: stops playback and inline text editing, then assigns.
    // Nothing happens when it is the workspace already shown.
    void setWorkspace(Workspace workspace);
    // Assigns the field itself: the project remembers it (a change of the project announced
    // even when equal) and a save is scheduled, without an undo entry or a new revision.
    void assignWorkspace(Workspace workspace);

#define PELMORA_EDITOR_ACCESSORS_(Type, name, Name, initial) \
    const Type& get##Name() const {                          \
        return name##_;                                      \
    }                                                        \
    void set##Name(Type value);
    PELMORA_EDITOR_OBSERVED_FIELDS(PELMORA_EDITOR_ACCESSORS_)
#undef PELMORA_EDITOR_ACCESSORS_

    // --- Plain state: layout geometry that views write on every pass -----------------------

    const Rect& getPageRectInWindow() const {
        return pageRectInWindow_;
    }
    void setPageRectInWindow(const Rect& rect) {
        pageRectInWindow_ = rect;
    }
    const std::map<Uuid, Rect>& getClipRectsInWindow() const {
        return clipRectsInWindow_;
    }
    void setClipRectsInWindow(std::map<Uuid, Rect> rects) {
        clipRectsInWindow_ = std::move(rects);
    }
    double getTimelineViewportWidth() const {
        return timelineViewportWidth_;
    }
    void setTimelineViewportWidth(double width) {
        timelineViewportWidth_ = width;
    }
    // Called after every change; the montage player installs it.
    void setTimelineDidChange(std::function<void()> callback) override {
        timelineDidChange_ = std::move(callback);
    }

    // The montage player, made on first use and kept until the teardown. The montage
    // workspace attaches it to this editor.
    MontagePlayer& getPlayer();
    // The player when one was made.
    MontagePlayer* getLoadedPlayer() const {
        return loadedPlayer_.get();
    }

    // --- Pages -----------------------------------------------------------------------------

    // The page whose id is `currentDesignID`, else the first page.
    const Design& getCurrentDesign() const;
    // Its index in the project's pages; 0 when no page has the id.
    std::size_t findCurrentDesignIndex() const;
    // One undoable edit of the current page.
    void editCurrentDesign(std::string_view name, const DesignChange& change);
    EditorHistory getHistory() const;

    // --- Edits, gestures, undo and redo ----------------------------------------------------

    // The committed edit: one undo entry under `name` (unless a live gesture is open, whose
    // entry covers it), the redo history emptied, the change applied, a save scheduled. An
    // edit that changes nothing still counts.
    // An edit whose result would hold a number that is not finite is refused: the project, the
    // history and the pending save stay as they were and an error toast says so. Returns
    // whether the edit was applied.
    bool editProject(std::string_view name, const ProjectChange& mutation);
    // editProject on the clip with the id.
    void commitEdit(std::string_view name, const Uuid& clipID, const ClipChange& change);
    // editProject on every clip whose id is in the set.
    void editClips(std::string_view name, const std::set<Uuid>& clipIDs, const ClipChange& change);
    // editProject setting what shows behind the clips; black is stored as absent.
    void editCanvasFill(std::string_view name, const CanvasFill& fill);
    void setFrameRate(std::string_view name, int fps);
    // Renames under "Rename", trimmed of spaces and tabs; a blank name is ignored.
    void renameProject(std::string_view name);
    // A change without an undo entry.
    void applyWithoutUndo(const ProjectChange& mutation);

    // Opens a live gesture: one undo entry now, none for the changes while it stays open.
    // Ignored while one is open.
    void beginGesture(std::string_view name);
    // Ends the open gesture, dropping its entry when the project came back equal; clears the
    // guides and readouts. Without an open gesture it only cancels a pending timed end.
    void endGesture();
    bool isGestureOpen() const {
        return gestureSnapshot_.has_value();
    }
    const std::optional<Project>& getGestureSnapshot() const {
        return gestureSnapshot_;
    }

    void undo();
    void redo();
    // History panel: undoes until the entry at `index` (oldest first) is the last applied;
    // a negative index undoes everything.
    void undoToEntry(int index);
    // History panel: redoes through the entry at `index` of the undone list.
    void redoThroughEntry(int index);
    bool canUndo() const {
        return !undoStack_.empty();
    }
    bool canRedo() const {
        return !redoStack_.empty();
    }
    std::optional<std::string> getUndoName() const;
    const std::deque<UndoEntry>& getUndoStack() const {
        return undoStack_;
    }
    const std::deque<UndoEntry>& getRedoStack() const {
        return redoStack_;
    }

    // After every change of the project: a new revision, a save unless `save` is false, then
    // the timeline callback.
    void didChange(bool save);

    // --- Live and keyed edits --------------------------------------------------------------

    // A change inside a gesture (one named "Edit" is opened when none is); no save until the
    // gesture ends.
    void editProjectLive(const ProjectChange& mutation);
    // editProjectLive on the page at `index`, which must name a page.
    void editDesignLive(std::size_t index, const DesignChange& change);
    // editProjectLive laying the main track out end to end.
    void packMainTrackLive();
    // editProjectLive writing a motion plan onto the clips (MotionDirector::decodePlan, with
    // the plan's entries already read); returns how many entries named a clip.
    int applyMotionPlanLive(const Json& plan, const std::vector<Json>& entries);
    // A motion plan applied as one step named `name`: with `joinLastEntry`, when no gesture is
    // open and the last undo entry has that name, it joins that entry (its undo restores what
    // was before both); otherwise a gesture of its own, after ending one left open. Returns
    // whether the project changed.
    bool applyMotionPlan(std::string_view name, const Json& plan, bool joinLastEntry);
    // A change inside a gesture named `name`, which ends by itself 0.7 s after the last one.
    void applyLiveEdit(std::string_view name, const ProjectChange& mutation);
    // A committed edit that joins the previous keyed edit (no new entry) when the key and the
    // undo name repeat less than 1.0 s after it and no gesture is open.
    void commitKeyedEdit(std::string_view name, const EditKey& key, const ProjectChange& mutation);

    // --- Saving and teardown ---------------------------------------------------------------

    // (Re)starts the 1.2 s wait before a save.
    void scheduleSave();
    // Hands the project to the store's writer at once; the file is written off the main
    // thread, then the thumbnail is rendered and written there too. When the outcome comes
    // back: `lastSaved` is set only when the file was written, and the project counts as saved
    // unless it changed meanwhile; a failure shows one error toast and leaves the project
    // unsaved for the next change to retry. `ProjectStore::finishPendingSave` waits for it.
    // `done` hears whether the file was written, once the outcome is back (not when the
    // editor was torn down meanwhile).
    void save(std::function<void(bool written)> done = {});
    bool hasPendingSave() const {
        return saveTask_ && saveTask_->isPending();
    }
    // Something changed since the last successful save.
    bool hasUnsavedChanges() const {
        return unsaved_;
    }
    // Closing: forgets the history, abandons an open gesture, clears the raster preview, the
    // pixel selection and the cut-out refinement, and cancels pending work. Does not save.
    void teardown();
    // The same step under the name the application model uses.
    void tearDown() {
        teardown();
    }
    // False once torn down: background work finishing later is then dropped.
    bool isAlive() const {
        return *alive_;
    }
    // Expires when the editor is destroyed and reads false once it is torn down: work that
    // outlives a suspension checks it before touching the editor.
    std::weak_ptr<const bool> watchAlive() const { return alive_; }

    // What rendering supplies for thumbnails. Until it is installed there are none, and
    // projects are saved without a picture.
    struct ThumbnailRenderers {
        // A frame of the montage at a time in seconds, its longest side `size` pixels.
        std::function<std::optional<QImage>(const Project&, double time, int size)> renderStill;
        // A page composited over its background at a scale.
        std::function<std::optional<QImage>(const Project&, const Design&, double scale)>
            renderPage;
    };
    static void setThumbnailRenderers(ThumbnailRenderers renderers);
    // The picture for the project's thumbnail: a montage with clips shows its frame at
    // min(duration × 0.5, 1.0) s, anything else its first page with the longer side at 480
    // pixels. None without a page, without renderers, or for a picture side outside 1...19999.
    // Any thread.
    static std::optional<QImage> renderThumbnail(const Project& project);
    // Scale of a page in its thumbnail: the longer side becomes 480 (smaller pages grow).
    static double getThumbnailScale(const Size& page);
    // Pixel size of a page's thumbnail, halves rounded away from zero.
    static std::pair<int, int> getThumbnailPixelSize(const Size& page);
    // Time of the montage frame shown, for a timeline of `duration` seconds.
    static double getThumbnailFrameTime(double duration);

    // Families of editing operations, one source file each (ProjectEditor<Family>.cpp); each
    // declares its members between its own two marker lines below.
    // --- Pages (ProjectEditorPages.cpp) ---
    // Refusals of deletePage.
    static constexpr std::string_view pageUsedInVideoMessage =
        "This page is used in the video. Remove its clip first.";
    static constexpr std::string_view pageShownOnPageMessage =
        "This page is shown on another page. Remove its layer first.";

    // "Add page": an empty page of the format's size with the current page's background,
    // right after the page at `afterIndex` (at the end when none or past the end); it becomes
    // current and nothing is selected.
    void addPage(std::optional<std::size_t> afterIndex = std::nullopt);
    // "Duplicate page": a copy named "<name> (copy)" right after the page, every layer under a
    // new id with its group links following; the copy becomes current.
    void duplicatePage(const Uuid& pageID);
    // "Delete page": refused silently for the last page or an unknown id, and with an error
    // toast while a clip or another page's layer shows the page. The page before it (or the
    // new first page) becomes current; nothing is selected.
    void deletePage(const Uuid& pageID);
    // A clip of any track shows the page.
    bool isPageUsedInVideo(const Uuid& pageID) const;
    // A layer of another page shows the page.
    bool isPageShownOnPage(const Uuid& pageID) const;

    // Draws a page of a project (its background and layers, nested pages and scenes resolved
    // through the project) at a scale. Rendering installs it; until then there is no picture.
    using PageRenderer =
        std::function<std::optional<QImage>(const Project&, const Design&, double scale)>;
    static void setPageRenderer(PageRenderer renderer);
    // The page (the current one when none is given) drawn at `scale`; none without a
    // renderer or when drawing fails.
    std::optional<QImage> renderCurrentPage(const std::optional<Design>& page, double scale) const;
    // Every page and 3D scene of the project by id, so nested pages and scenes can be drawn.
    RenderScope makeRenderScope() const {
        return makeRenderScope(project_);
    }
    static RenderScope makeRenderScope(const Project& project);
    // --- end Pages ---

    // --- AdjustmentLayers (ProjectEditorAdjustmentLayers.cpp) ---
    static constexpr std::string_view selectLayerToFilterMessage = "Select a layer to filter";

    // The content of a new adjustment layer: the kind's neutral settings, with a first nudge
    // for the kinds whose neutral look would change nothing visible.
    static AdjustmentLayerContent makeNewAdjustmentContent(AdjustmentKind kind);
    // "New <title> layer": a page-sized adjustment layer, inside a selected group as its
    // topmost member, else directly above the selected layer (clipped with its clipping run),
    // else on top. It is selected and the professional panel shows its layers tab.
    void addAdjustmentLayer(AdjustmentKind kind);
    // Changes an adjustment layer of the current page inside a timed gesture named `name`;
    // an unknown id opens nothing, another kind of layer is left as it is.
    void adjustLayerLive(const Uuid& layerID, std::string_view name,
                         const std::function<void(AdjustmentLayerContent&)>& change);
    // The colour layer the gradient tool draws from `start` to `end` on a page of `page`
    // size: a radial one (a square around `start`) or a linear one over the whole page.
    static Layer makeGradientLayer(bool radial, const Point& start, const Point& end,
                                   const RGBA& color, const Size& page);
    // "Gradient": the gradient layer above the selected layer (a group gets it above, not
    // inside), else on top; it is selected. Points that are not finite add nothing.
    void addGradientLayer(bool radial, const Point& start, const Point& end, const RGBA& color);
    // A new smart filter of the kind at the end of every selected layer that can carry one,
    // named after the kind; with none of them, the info toast "Select a layer to filter".
    void addSmartFilter(SmartFilterKind kind);
    // Changes one smart filter of a layer of the current page inside a timed gesture.
    void updateSmartFilterLive(const Uuid& layerID, const Uuid& filterID, std::string_view name,
                               const std::function<void(SmartFilter&)>& change);
    // --- end AdjustmentLayers ---

    // --- Guides (ProjectEditorGuides.cpp) ---
    // Sets the rounded position of the current page's guide with the id: inside the open
    // gesture when `live`, else as its own "Move guide" entry (also when no guide has the id).
    void moveGuide(const Uuid& guideID, double position, bool live);
    // --- end Guides ---

    // --- Clipboard (ProjectEditorClipboard.cpp) ---
    // The clipboard format of copied layers: a JSON array of layers as in the project file.
    static constexpr std::string_view layersMimeType = "ai.pelmora.layers";
    static constexpr std::string_view pastedImageName = "Pasted image";
    static constexpr std::string_view soundAddedMessage = "Sound added to the video";
    // The look of text pasted from other programs.
    static TextStyle makePasteTextStyle();

    // Puts the selected layers of the current page, with everything inside selected groups,
    // on the system clipboard (beside the first one's words when it is a text). Nothing
    // selected, or layers that cannot be written, leave the clipboard as it was.
    void copySelectedLayers();
    // The first thing the clipboard offers of: copied layers ("Paste"), files, a picture
    // ("Add image") or text ("Add text"). Files and pictures are placed from the event loop,
    // after this returns.
    void paste();
    // "Paste" of decoded layers onto the current page: each under its own new id, moved by
    // (24, 24) unless a group or adjustment layer; the pasted top-level layers are selected.
    void pasteLayers(const std::vector<Layer>& layers);
    // Places dropped files: Photoshop documents through the installed placer (design
    // workspace only), the rest imported into the library and placed one by one, pictures
    // and videos on the page fanning out from `point` by 30 points, sounds (and everything in
    // the montage) on the timeline.
    void importDroppedFiles(const std::vector<std::filesystem::path>& urls,
                            std::optional<Point> point);
    // The same for files taken as they are (no Photoshop placing).
    void importPlainFiles(const std::vector<std::filesystem::path>& urls, std::optional<Point> point);

    // Places a Photoshop document's layers on the current page, possibly later, then calls
    // `done` with false when it did not (the file is then imported as a plain file). Without
    // one installed, documents are imported as plain files.
    using PhotoshopPlacer =
        std::function<void(ProjectEditor&, const std::filesystem::path&, const std::optional<Point>&,
                           std::function<void(bool placed)> done)>;
    static void setPhotoshopPlacer(PhotoshopPlacer placer);
    // A regular file that starts with "8BPS" (PSDReader::isPhotoshopFile).
    static bool isPhotoshopFile(const std::filesystem::path& url);
    // --- end Clipboard ---

    // --- Snapping (ProjectEditorSnapping.cpp) ---
    // Where a time dragged on the timeline lands: on the frame grid, unless it comes within 8
    // points (at the current zoom) of 0, a marker, the playhead when `includePlayhead`, or an
    // edge of a clip not excluded; the nearest of these, the first on a tie, then pulls it and
    // is the guide. Snapping off, or Ctrl held down, gives the grid.
    SnappedTime snapTime(const std::set<Uuid>& excludedClipIDs, bool includePlayhead,
                         double time) const;
    // The start for a whole clip dragged to `start`: its end snaps instead of its start when it
    // is strictly nearer to its target.
    SnappedTime snapClipMove(const std::set<Uuid>& excludedClipIDs, double start,
                             double duration) const;
    // The longest the clip may last on the timeline: what is left of its media after `trimIn`
    // at its mean speed (at least 0.1 s); 3600 s for clips without media.
    double maxClipDuration(const Clip& clip) const;
    // --- end Snapping ---

    // --- ClipSpeed (ProjectEditorClipSpeed.cpp) ---
    // "Speed": a constant speed clamped to 0.1...8; the duration changes so the clip plays the
    // same stretch of source, and any ramp goes.
    void setClipSpeed(const Uuid& clipID, double speed);
    // "Speed ramp" with a ramp, slowed down to end just before the source of a video when it
    // would run past it; "Constant speed" without one (duration and speed stay).
    void applySpeedRamp(const Uuid& clipID, const std::optional<SpeedRamp>& ramp);
    // After a change of duration or trim: a video's ramp that now runs past its source is
    // applied again ("Speed ramp"); otherwise nothing happens.
    void refitSpeedRamp(const Uuid& clipID);
    // --- end ClipSpeed ---

    // --- TrimToPlayhead (ProjectEditorTrimToPlayhead.cpp) ---
    static constexpr std::string_view trimHintMessage = "Put the playhead over a clip to trim it";
    // Cuts the clips under the playhead (the selected ones among them when clips are selected)
    // and deletes the part before it (Q, `trimStart`; the playhead then goes to the earliest
    // kept piece) or after it (W): "Split", then "Delete clip".
    void trimToPlayhead(bool trimStart);
    // The playhead's time within the clip, when it lies within it give or take 0.001 s.
    std::optional<double> getPlayheadTimeInClip(const Clip& clip) const;
    static constexpr std::string_view freezeHintMessage =
        "Put the playhead over a clip on the main track";
    static constexpr std::string_view freezeFailedMessage = "This frame couldn't be captured";
    static constexpr std::string_view freezeAddedMessage = "Freeze frame added · 3 s";
    // The picture under the playhead as a 3 s still clip: a video clip's own source frame, or
    // the whole frame of every track over any other clip, stored as a "Freeze frame" picture.
    // The first main-track clip under the playhead is split there ("Split") and the still
    // follows its left piece ("Add to video"). The picture is made in the background; the
    // split and insertion use the playhead time and clip of the moment it was asked for.
    // `done` runs once it is over, whatever the outcome (not when the editor is closed first),
    // with the message of the toast that told a failure, or nothing when the still was added.
    void freezeFrame(std::function<void(std::optional<std::string> failure)> done = {});
    // --- end TrimToPlayhead ---

    // --- PlayheadKeyframes (ProjectEditorPlayheadKeyframes.cpp) ---
    static constexpr std::string_view keyframeHintMessage =
        "Move the playhead over the clip to set a keyframe";
    // Removes the keyframe within 0.03 s of the playhead ("Remove keyframe"), else adds one
    // holding the clip's current look there ("Keyframe").
    void toggleKeyframe(const Uuid& clipID);
    // "Clear keyframes": the animation goes and the layer keeps the look it had at the
    // playhead (at the clip's start when the playhead is off the clip).
    void clearKeyframes(const Uuid& clipID);
    // Moves the playhead to the clip's next (or previous) keyframe more than 0.01 s away.
    void jumpToKeyframe(const Uuid& clipID, bool forward);
    // Changes the layers of the selected clips as they show at the playhead (a keyframe there
    // on animated clips), then packs the main track; committed, or live under `name`.
    void updateSelectedClips(std::string_view name, bool live,
                             const std::function<void(Layer&)>& change);
    // The same for one clip, inside the open gesture (one named "Edit" when none is open).
    void updateClipAtPlayheadLive(const Uuid& clipID, const std::function<void(Layer&)>& change);
    // --- end PlayheadKeyframes ---

    // --- ClipPlacement (ProjectEditorClipPlacement.cpp) ---
    // The project format's size.
    Size getCanvasSize() const;
    // Where media of the given size sits on the canvas: centred, covering the whole canvas
    // (`fullFrame`, when the shapes differ by less than 0.2 in aspect) or fitted into it, or
    // fitted into half of it. Media without a width is framed as the canvas.
    Rect computeClipFrame(bool fullFrame, double mediaWidth, double mediaHeight) const;
    // A library asset as a new clip: pictures and videos into the main track (at `time` by the
    // midpoint rule) or, as overlays, at `time` or the playhead; sounds on an audio track.
    // 3D models go into a scene of their own put into the video (addModelAssetToVideo).
    void addAssetClip(const struct Asset& asset, std::optional<double> time, bool asOverlay);
    // A title at the playhead, centred in the upper third, on a text track ("Add text").
    void addTextClip(const std::string& text, const TextStyle& style, double duration);
    // Into the magnetic main track before the first clip whose middle lies after `time` (at the
    // end without one), the track then laid end to end ("Add to video"). A clip of any other
    // track that starts over a main clip moves as far as that main clip moved, in the same entry.
    void addClipToVideo(Clip clip, std::optional<double> time);
    // On the first track of the kind, other than the main track, where the clip overlaps
    // nothing; else on a new track on top.
    void insertClip(Clip clip, TrackKind kind, std::string_view undoName);
    // Like insertClip, but only on tracks above every visual track busy at the clip's time (and
    // above every camera track with `aboveCamera`); a new track goes below the audio and camera
    // tracks at the top unless `aboveCamera`.
    void insertLayerClip(Clip clip, TrackKind kind, std::string_view undoName, bool aboveCamera);
    // --- end ClipPlacement ---

    // --- ClipEdits (ProjectEditorClipEdits.cpp) ---
    // One clip changed in place; its text refitted and the main track packed when it lies
    // there. No entry when no clip has the id.
    void updateClip(const Uuid& clipID, std::string_view undoName, const ClipChange& change);
    // updateClip inside a live gesture.
    void updateClipLive(const Uuid& clipID, const ClipChange& change);
    // The change on every clip with an id in the set, without refit or packing; live edits end
    // by themselves 0.7 s after the last one. Nothing for an empty set.
    void updateClips(const std::set<Uuid>& clipIDs, std::string_view undoName, bool live,
                     const ClipChange& change);
    // The change on every selected clip, each text refitted, the main track packed once.
    void editSelectedClips(std::string_view undoName, const ClipChange& change);
    // The same inside the live gesture named `undoName`, which ends by itself 0.7 s after the
    // last change.
    void editSelectedClipsLive(std::string_view undoName, const ClipChange& change);
    // While dragging: a new start (not below 0) and, for a valid other track index, the end of
    // that track's list.
    void moveClipLive(const Uuid& clipID, int trackIndex, double start);
    // "Delete clip": the selected clips and every emptied track but the main one.
    void deleteSelectedClips();
    // "Duplicate clip": each selected clip followed by a copy that starts where it ends.
    void duplicateSelectedClips();
    // "Split": the selected clips, or every clip under the playhead, cut in two at the playhead
    // (not within 0.05 s of an end); the right pieces become the selection.
    void splitClipsAtPlayhead();
    // The same cut at any time.
    void splitClipsAt(double time);
    // "Detach audio": a video's sound as a clip on a new audio track, the video muted.
    void detachAudio(const Uuid& clipID);
    // "Marker" at the playhead.
    void addMarker();
    // "Track": flips a track's hidden or muted switch.
    void toggleTrackHidden(const Uuid& trackID);
    void toggleTrackMuted(const Uuid& trackID);
    // --- end ClipEdits ---

    // --- AgentMarks (AgentMarks.cpp): what the user points at for the editing agent ---
    // Makes a mark of a drawn stroke (fractions of the picture) and appends it: points that
    // are not finite are dropped, the rest clamped to 0...1 and near repeats (within 0.003 on
    // both axes of the last kept point) dropped; a single point becomes a small plus; more
    // than 400 points are thinned. The montage stamps the playhead on the frame grid, the
    // design workspace the page. Nothing happens when no point is left.
    void addAgentMark(const std::vector<Point>& points);
    // No marks, and drawing mode off.
    void clearAgentMarks();
    // The marks of what is shown, in drawing order: the current page's in the design
    // workspace, else those drawn less than 0.25 s from the playhead.
    std::vector<AgentMark> visibleAgentMarks() const;
    // One line naming what is pointed at ("2 layers selected · 1 mark drawn"); none when
    // nothing is.
    std::optional<std::string> describeSelection() const;
    // --- end AgentMarks ---

    // --- ClipSelection (ProjectEditorClipSelection.cpp) ---
    // The word a clip's kind is called by: "picture", "title", "video", "sound", "caption",
    // "block", else "clip".
    static std::string_view getClipKindWord(const Clip& clip);
    // The clip when exactly one is selected.
    std::optional<Clip> getSelectedClip() const;
    // The selected clips that exist, in track and list order, then stably by start.
    std::vector<Clip> getSelectedClipsInOrder() const;
    // "3 videos" for several selected clips (the first one's kind); none for fewer than two.
    std::optional<std::string> getSelectionSummary() const;
    // The one selected clip, posed by its keyframes at the playhead while playback is stopped.
    std::optional<Clip> getSelectedClipAtPlayhead() const;
    // The clip the inspector shows: the one selected clip as at the playhead, or the first of a
    // selection whose clips are all of one kind.
    std::optional<Clip> getInspectedClip() const;
    // True when the track has clips and all are selected.
    bool isTrackFullySelected(const Track& track) const;
    // The clips an inspector change of the clip applies to: the whole selection when the clip
    // is one of several selected, else the caption rule.
    std::set<Uuid> resolveEditTargets(const Uuid& clipID, bool applyToAll) const;
    // Selects a track's clips; with `extend` adds them, or removes them when all are selected.
    void selectTrackClips(const Uuid& trackID, bool extend);
    // Every clip of the unlocked tracks.
    void selectAllClips();
    // Every clip of the tracks holding a selected clip, else of the caption tracks.
    void selectWholeTracks();
    // --- end ClipSelection ---

    // --- CaptionTargets (ProjectEditorCaptionTargets.cpp) ---
    // The clip alone, or with `wholeTrack` it and every caption clip of its track; empty when
    // no clip has the id.
    std::set<Uuid> resolveCaptionTargets(const Uuid& clipID, bool wholeTrack) const;
    // Every caption clip, tracks in order and clips in list order, then stably by start.
    std::vector<Clip> listCaptionClips() const;
    // --- end CaptionTargets ---

    // --- PageLayers (ProjectEditorPageLayers.cpp) ---
    using LayerChange = std::function<void(Layer&)>;

    // The current page's layers whose ids are selected, bottom first.
    std::vector<Layer> getSelectedLayers() const;
    // The selected layer when exactly one id is selected and it is on the current page.
    std::optional<Layer> getSelectedLayer() const;
    // Puts the layer on top of the current page and selects it alone; in the design
    // workspace the image edit panel closes.
    void insertLayer(Layer layer, std::string_view name);
    // "Add image": fitted into 60 % of the page around the point (the page's centre when
    // none), or with `fill` covering the whole page, centred.
    Layer addImageLayer(const Asset& asset, std::optional<Point> point, bool fill);
    // Places files the library has just taken, as importPlainFiles says, and names the files
    // that could not be read.
    void placeImportedFiles(const std::vector<Asset>& assets,
                            const std::vector<std::filesystem::path>& unreadable,
                            std::optional<Point> point);
    // "Add text": one line at most 86 % of the page wide, as tall as the wrapped text.
    Layer addText(const std::string& text, const TextStyle& style, std::optional<Point> point);
    // "Add text" in a colour that shows: the style's fill, unless it would vanish into what lies
    // under the box (or its highlight; an outline keeps it); then white or a dark ink, whichever
    // stands out more. For uncoloured text: the text panel's samples, pasted, the agent's.
    Layer addReadableText(const std::string& text, TextStyle style, std::optional<Point> point);
    // The colour under a box of the current page: the mean of the page as drawn there, or
    // the background's colour while no page renderer is installed.
    RGBA findColourUnder(const Rect& frame) const;
    // A new text's fill over `under`: its own when it is not a plain colour or when its
    // contrast ratio against `under` is at least `readableContrast`; else white or the dark
    // ink, whichever has the higher ratio.
    static constexpr double readableContrast = 3;
    static constexpr RGBA darkTextInk{17 / 255.0, 19 / 255.0, 24 / 255.0, 1};
    static Fill makeReadableTextFill(const Fill& fill, const RGBA& under);
    // "Add shape": sized from the page's shorter side; `fill` replaces the kind's own paint.
    Layer addShape(ShapeKind kind, const std::optional<Fill>& fill, std::optional<Point> point);
    // A box of `size` centred on the point, or on the current page when there is none.
    Rect makePlacementFrame(std::optional<Point> point, Size size) const;
    // Maps layers from one box to another and turns them by `degrees` about the new box's
    // centre. Groups and adjustment layers come back as they were.
    static std::vector<Layer> transformLayers(const std::vector<Layer>& layers, const Rect& from,
                                              const Rect& to, double degrees);
    // The change on every selected layer of the current page, as one undo entry.
    void updateDesign(std::string_view name, const LayerChange& change);
    // The same inside a gesture named `name` that ends by itself (slider drags).
    void updateSelectedLayersLive(std::string_view name, const LayerChange& change);
    // The same inside an "Edit" gesture the caller ends (pointer drags).
    void updateSelectedLayersDuringDrag(const LayerChange& change);
    // The change on one layer of the current page; a group keeps it to itself. Nothing at all
    // happens when the page has no such layer.
    void updateLayer(const Uuid& layerID, std::string_view name, const LayerChange& change);
    void updateLayerDuringDrag(const Uuid& layerID, const LayerChange& change);
    // Hands a change of the group's box, rotation or flips on to its members; the group keeps
    // its old rotation and flips and takes its members' box.
    static void applyGroupChange(Design& page, const Layer& groupBefore);
    // --- end PageLayers ---

    // --- Arranging (ProjectEditorArranging.cpp) ---
    using AlignMode = pelmora::AlignMode;
    using ArrangeKind = pelmora::ArrangeKind;
    // How long a position readout stays after the last nudge.
    static constexpr Scheduler::Clock::duration readoutDuration = std::chrono::milliseconds(900);

    // Selects every layer of the current page whose own lock is off.
    void selectAllLayers();
    // "Delete": the topmost selected layers outside any lock, with their members.
    void deleteSelectedLayers();
    // "Duplicate": copies of the topmost selected layers with their members, each above its
    // original (and its clipped layers), moved by (30, 30), unlocked, and selected.
    void duplicateSelectedLayers();
    // "Move" (keyed by the selection): the arrow-key nudge, with a position readout.
    void moveSelectedLayersBy(double dx, double dy);
    // "Align": to the page with one layer selected, else to the selection's bounds.
    void alignSelectedLayers(AlignMode mode);
    // "Layout": the one selected layer moves among its siblings.
    void arrangeLayer(ArrangeKind kind);
    // "Set as background": covers the page, unturned, at the bottom outside any group.
    void setAsBackground(const Uuid& layerID);
    // Shows the readout until 0.9 s after the last call.
    void showCanvasReadout(std::string text, Point point);
    // --- end Arranging ---

    // --- LayerTree (ProjectEditorLayerTree.cpp) ---
    // A layer with every member at its plain default: new id, unturned, unflipped, opaque,
    // normal blend, visible, unlocked, neutral adjustments, no parent, clip or extras.
    static Layer makePlainLayer(std::string name, LayerContent content, Rect frame);
    // The first of "base 1", "base 2" ... that no layer of the page is named.
    static std::string makeUniqueLayerName(std::string_view base, const Design& page);
    // The outermost group around the layer on the current page; the id itself when none.
    Uuid findOutermostGroupID(const Uuid& layerID) const;
    // "Group layers": the topmost selected layers into a new group, which becomes selected.
    void groupLayers();
    // "New group": an empty group above the one selected layer (and its clipped layers), else
    // on top of the page; it becomes selected.
    void newGroup();
    // "Ungroup": dissolves the selected groups and selects their former members.
    void ungroupLayers();
    // "Create clipping mask" unless every selected layer is clipped, then "Release clipping
    // mask".
    void toggleClippingMask();
    // "Pass through" (true) or "Group blend mode" (false).
    void setGroupPassThrough(const Uuid& groupID, bool passThrough);
    // Folds or unfolds a group in the layers list: saved, but not undoable.
    void toggleGroupCollapsed(const Uuid& groupID);
    Timeline getTimeline() const;
    // --- end LayerTree ---

    // --- DesignToVideo (ProjectEditorDesignToVideo.cpp) ---
    // Opens the clip's picture or page in the design workspace. A picture becomes a new page
    // holding it ("Edit in Design") that the clip then shows full frame; a page opens as it
    // is, without an undo entry. Either way the clip is remembered for the way back. A video's
    // frame under the playhead becomes a new picture and a new page holding it ("Frame in
    // Design"), made in the background; the clip is left as it is. Other clips open nothing.
    // `done` runs once it is over (for a video, after the page is added or the grab failed).
    static constexpr std::string_view frameCapturedMessage =
        "Frame captured: retouch it, then “Send to video”.";
    void editInDesign(const Uuid& clipID, std::function<void()> done = {});
    // Back to the montage with the current page in the video: added to the main track at the
    // playhead ("Add to video") unless a clip already shows it; the clip the page was opened
    // from is selected again.
    void sendPageToVideo();
    // The page as a new clip: an overlay at the playhead ("Add design") or into the main
    // track at the playhead ("Add to video"). Nothing happens for an unknown page.
    void addDesignToVideo(const Uuid& pageID, bool asOverlay);

private:
    // The grabbed frame's PNG as a new picture and a page holding it.
    void addFramePage(const std::optional<std::string>& png, const std::string& clipName);

public:
    // --- end DesignToVideo ---

    // --- Carousel (ProjectEditorCarousel.cpp) ---
    // Puts every page that no clip shows yet at the end of the main track, one full-frame clip
    // each ("Pages to video", no entry when there is none to add), then shows the montage from
    // the start with no clip selected.
    void pagesToVideo();
    // The post's caption and hashtags as given ("Caption"); no entry when both are unchanged.
    void setCarouselCaption(const std::string& caption, const std::vector<std::string>& hashtags);

    // What an export of the pages wrote: the files (pages first, then the post's text), or
    // the message of the failure that stopped it (files written before it stay).
    struct CarouselExport {
        std::vector<std::filesystem::path> files;
        std::optional<std::string> error;
    };
    // Writes every page as "<name> 01.jpg" (format exactly "jpg", quality 0.92) or ".png"
    // into the folder (made when missing), replacing files of those names, and the post's
    // caption and hashtags as "<name> caption.txt" when the post is not empty. The project's
    // name has "/" and ":" replaced by "-". Renders on a worker; `done` runs on the main
    // thread, also when the editor has been closed meanwhile.
    void exportCarouselPages(const std::filesystem::path& folder, const std::string& format,
                             double scale, std::function<void(CarouselExport)> done);
    // "<base> 01.<extension>": the base name, a space, the page's position from 1 in at least
    // two digits, a point and the extension.
    static std::string makePageFileName(std::string_view base, std::size_t index,
                                        std::string_view extension);
    // The export's work on the calling thread. Throws the file system's error or an AIError
    // "Page n couldn't be rendered.".
    static std::vector<std::filesystem::path> writeCarouselPages(
        const Project& project, const std::filesystem::path& folder, const std::string& format,
        double scale);
    // --- end Carousel ---

    // --- Merging (ProjectEditorMerging.cpp) ---
    static constexpr std::string_view mergeFailedMessage = "Couldn't merge these layers";
    // Renders the layers (their topmost roots on the current page, with everything inside
    // the root groups) into one new picture layer that takes their place: one entry under
    // `name`, the new layer selected. Renders on a worker; `done` runs on the main thread
    // when the merge ended or was abandoned (never after the editor was closed).
    void mergeLayers(const std::set<Uuid>& ids, const std::string& name,
                     std::function<void()> done = {});
    // "Merge layers": the selected roots; a single one merges down into its sibling below.
    void mergeSelectedLayers();
    // "Merge visible": the visible top-level layers (a clipped one only with a visible base).
    void mergeVisibleLayers();
    // "Rasterize": each selected root that is neither a picture nor an adjustment, one entry
    // each.
    void rasterizeSelectedLayers();
    // A layer's box on the page with room for its effects and pins and its rotation; none
    // for an adjustment layer or a group without visible members.
    static std::optional<Rect> layerBounds(const Layer& layer, const Design& page);
    // layerBounds of a layer that is not a group.
    static Rect frameBounds(const Layer& layer);
    // layerBounds in which colour layers covering `rect` count as nothing, at every depth.
    static std::optional<Rect> contentBounds(const Layer& layer, const Design& page,
                                             const Rect& rect);
    // --- end Merging ---

    // --- ProjectFormat (ProjectEditorProjectFormat.cpp) ---
    // Changes the canvas format ("Resize"), rescaling the pages of the old size and every
    // visual clip so that the layout keeps its composition, then asks the canvas to fit.
    void resizeProject(const CanvasFormat& format);
    // Saves, then opens a copy of the project resized to the format, whose first undo entry
    // is the resize. This editor is released on the way: callers must not use it afterwards.
    void resizeCopy(const CanvasFormat& format);
    // Zooms the timeline so that all of it fits the visible width.
    void zoomTimelineToFit();
    // What shows behind clips that do not fill the frame ("Canvas").
    void setCanvasFill(const CanvasFill& fill);
    // --- end ProjectFormat ---

    // --- Beats (ProjectEditorBeats.cpp) ---
    // The label of the timeline markers that mark beats.
    static constexpr std::string_view beatLabel = "beat";
    static constexpr std::string_view noBeatMessage = "No beat found in this sound";
    static constexpr std::string_view detectBeatsFirstMessage =
        "Detect the beats of a song first (select it, Audio tab)";
    static constexpr std::string_view cutToBeatMessage = "Cuts now land on the beat";

    // Reads the sound the clip plays and finds its beats off the main thread, then ("Beats")
    // replaces every beat marker with one per beat within the clip and shows the tempo. A
    // clip, asset or file that cannot be found ends it silently; a failure shows its text.
    // `done` runs on the main thread when it has finished, unless the editor went away, with
    // the tempo shown when beats were marked, or nothing.
    void detectBeats(const Uuid& clipID, std::function<void(std::optional<double> bpm)> done = {});
    // The times of all beat markers, ascending.
    std::vector<double> getBeatTimes() const;
    // "Clear beats": every beat marker goes; other markers stay in their order.
    void clearBeats();
    // "Cut to the beat": the main track's clips last `beatsPerClip` beats each (at least 1),
    // within what their source allows, and are laid end to end.
    void cutToBeat(int beatsPerClip);
    // Where beats found in a clip's source window (seconds from its trim) land on the
    // timeline, up to 0.01 s after the clip's end, and the tempo shown for `bpm` detected
    // there: a ramped clip maps them through its ramp and shows the tempo at its mean rate.
    static std::vector<double> mapBeatsToTimeline(const Clip& clip,
                                                  const std::vector<double>& beats);
    static double getShownTempo(const Clip& clip, double bpm);
    // --- end Beats ---

    // --- SoundMix (ProjectEditorSoundMix.cpp) ---
    static constexpr std::string_view listeningMessage = "Listening to the sound…";

    // Analyses an asset's sound and caches its profile, answering it (none on failure); any
    // thread. None is installed until sounds can be analysed here, and listening then has
    // nothing to wait for.
    using SoundLoader = std::function<std::optional<SoundProfile>(const Uuid&)>;
    static void setSoundLoader(SoundLoader loader);

    // The assets with sound of the video and sound clips, in track and clip order, each once.
    std::vector<Uuid> collectSoundAssetIDs() const;
    // Makes sure every sound asset of the timeline has a profile, then runs `then` on the main
    // thread: at once when all are known, else after "Listening to the sound…" and the
    // analyses, one after another.
    void listenToSounds(std::function<void()> then);
    // The switch of "Lower under voices": on with a duck ("Lower under voices", after
    // listening), off without one ("Keep level", at once). A newer switch of a clip supersedes
    // a pending one.
    void setLowerUnderVoices(const std::set<Uuid>& clipIDs, const std::optional<Duck>& duck);
    // The switch of "Clean voice" (with a setting) or "As recorded" (without), after listening.
    void setCleanVoice(const std::set<Uuid>& clipIDs, const std::optional<VoiceClean>& voice);
    // Sets the clip's voice clean-up; switching it on sets the volume to 1, switching it off
    // levels the speech to -16 LUFS under a -1.5 dBFS peak (1 without a usable profile).
    static void setClipVoiceClean(Clip& clip, const std::optional<VoiceClean>& voice);
    // The speech of other sounding clips around the clip, from known profiles only.
    std::vector<SoundProfile::Span> getVoiceSpans(const Clip& clip) const;
    // While a clip is lowered under voices, the sounds it could dip under that were never
    // listened to (a voice added or moved in since) are analysed in the background, and the
    // views told so that the duck curve follows. Called after every change of the project.
    void followDuckedSounds();
    // "Auto mix" (only when something changes) after listening, then the report's sentence as
    // a toast (success with a voice, else info); `done` receives the report.
    void autoMix(std::function<void(const AudioMix::Report&)> done = {});
    // The montage review of a copy of the project as it is now, listening to the mix when
    // `sound` is set, off the main thread; `done` receives the findings on the main thread, and
    // is dropped uncalled when the editor is torn down meanwhile. Changes nothing.
    void reviewVideo(bool sound, std::function<void(std::vector<VideoCheck>)> done);
    // --- end SoundMix ---

    // --- PixelSelections (ProjectEditorPixelSelections.cpp) ---
    using Modify = SelectionModify;
    static constexpr std::string_view cutFailedMessage = "Couldn't cut the selection";
    static constexpr std::string_view reducedPictureMessage =
        "This picture is larger than 8192 pixels, so the edit keeps it at 8192";
    // The layer the pixel operations address: the selection's layer when it is on the current
    // page (whatever its content), else the one selected layer when it shows a picture.
    std::optional<Layer> findPixelTargetLayer() const;
    // Combines the new mask with the selection on the same layer (a selection on another layer
    // is replaced) and installs the result with its outline; an empty result clears the
    // selection. Without a mask or a result, replace and intersect clear it, add and subtract
    // keep the selection there was.
    void setSelectionMask(const std::optional<QImage>& mask, const Uuid& layerID,
                          SelectionMode mode);
    void selectAllPixels();
    // Inverts the selection; selects all pixels of the target without one.
    void invertSelection();
    // Selects the opaque pixels of the target's picture.
    void selectLayerTransparency();
    static constexpr std::string_view selectImageFirstMessage = "Select an image first";
    static constexpr std::string_view noSubjectFoundMessage = "No subject found";
    // "Subject": the subject of the target's picture, found off the main thread, combined in the
    // mode with the selection current when it is ready. Without a target or its picture: "Select
    // an image first"; without a subject: "No subject found". `done` runs on the main thread at
    // the end (never after the editor was closed).
    void selectSubject(SelectionMode mode, std::function<void()> done = {});
    // Changes the selection by an amount in page units, converted to the picture's pixels by the
    // layer's size on the page.
    void modifySelection(Modify operation, double amount);
    // "Layer via copy" or "Layer via cut": the selected pixels (all of them without a selection)
    // on a new layer directly above the target. A cut whose rest picture cannot be made, or
    // whose layer shows another picture by the time the pixels are ready, changes nothing and
    // says so. Works on a worker; `done` runs on the main thread at the end (never after the
    // editor was closed).
    void newLayerFromSelection(bool cut, std::function<void()> done = {});
    // "Fill": the selection painted in the straight sRGB colour; the selection stays. Nothing
    // when the layer shows another picture by the time the fill is ready.
    void fillPixelSelection(double red, double green, double blue, double alpha,
                            std::function<void()> done = {});
    // "Crop to selection": the layer's crop and frame narrowed to the selected pixels' box, which
    // stay where they were on the page.
    void cropToSelection();
    // --- end PixelSelections ---

    // --- CanvasTransform (ProjectEditorCanvasTransform.cpp) ---
    // Receives the masks drawn again for a canvas change; runs on the main thread.
    using CanvasCommit = std::function<void(const MaskReplacements&)>;
    // A page edit that also gets the masks drawn again.
    using CanvasChange = std::function<void(Design&, const MaskReplacements&)>;

    // The step every canvas change takes before its edit: the masks of the current page's
    // group and adjustment layers (page-wide pictures) are drawn again through `transform`
    // onto a page of the new size and stored as new "Mask" pictures, one after another off the
    // main thread; then `commit` gets layer id -> new asset id. Without such masks it is
    // called at once with nothing. A mask that cannot be loaded, drawn or stored keeps its old
    // picture. Nothing is committed when the editor is torn down meanwhile.
    void transformCanvas(const CanvasTransform& transform, double newWidth, double newHeight,
                         CanvasCommit commit);
    // A commit for transformCanvas: one edit of the page that is current now, found again by
    // id when the masks are done, under `name`; then, when `fit`, the canvas is asked to fit
    // the page; then `done`. Nothing happens when the page or the editor has gone by then. The
    // commit holds the editor weakly.
    CanvasCommit makeCanvasCommit(std::string name, CanvasChange change, bool fit,
                                  std::function<void()> done = {});
    // One edit of the page with the id; false when no page has it or the edit was refused.
    bool editDesign(const Uuid& pageID, std::string_view name, const DesignChange& change);
    // --- end CanvasTransform ---

    // --- CanvasSize (ProjectEditorCanvasSize.cpp) ---
    // The largest side of a page, in pixels.
    static constexpr double largestPageSide = 19999;
    static constexpr std::string_view pageSizeRefusedMessage =
        "That size can't be used: each side must be a number from 1 to 19999 pixels";
    // A requested side rounded to whole pixels (halves away from zero), at least 1.
    static double normalizePageSide(double side);
    // "Canvas size": the page becomes width × height; its content keeps its size and moves by
    // the anchor (0 left or top, 0.5 centred, 1 right or bottom); page-wide masks are drawn
    // again first. Sizes that are not finite or above 19999 are refused with an error toast.
    // The canvas changes below take a `done` that runs on the main thread once the change is
    // made or refused (never after the editor was closed).
    void resizeCanvas(double width, double height, double anchorX, double anchorY,
                      std::function<void()> done = {});
    // "Image size": the page and everything on it scaled to width × height, at once.
    void resizeImage(double width, double height);
    // --- end CanvasSize ---

    // --- CanvasOrientation (ProjectEditorCanvasOrientation.cpp) ---
    // "Trim": the page cropped to the whole pixels its visible content covers; nothing when
    // there is none inside the page or it fills the page already.
    void trimCanvas(std::function<void()> done = {});
    // "Rotate canvas 90° CW" / "Rotate canvas 90° CCW": the page turned a quarter turn.
    void rotateCanvas(bool clockwise, std::function<void()> done = {});
    // "Flip canvas horizontal" / "Flip canvas vertical": the page mirrored.
    void flipCanvas(bool horizontal, std::function<void()> done = {});
    // --- end CanvasOrientation ---

    // --- RoughCut (ProjectEditorRoughCut.cpp) ---
    static constexpr std::string_view nothingToKeepMessage = "Nothing to keep in this shot.";

    // "Rough cut": the clip replaced, where it stood, by one piece per source range (seconds of
    // its source file) laid end to end in the given order. Each piece is a copy of the clip
    // under new clip and layer ids, without an incoming transition, sized so that it plays
    // exactly its range (at the plain speed, or a ramp's mean rate). A main track is laid end
    // to end again; another keeps the starts of the clips after it. The pieces are selected and
    // a toast tells how many and how much time went. Ranges that are not finite or not
    // increasing are dropped; with none left the error toast "Nothing to keep in this shot."
    // and no change. An unknown clip changes nothing, silently.
    void applyRoughCut(const Uuid& clipID, const std::vector<KeptRange>& ranges);
    // The plan's kept ranges within its clip's source window cut with applyRoughCut; nothing
    // at all when the clip is gone.
    void applyRushPlan(const RushPlan& plan);
    // The stretch of its source file a clip plays: from its trimIn for its source duration.
    static KeptRange getSourceWindow(const Clip& clip);
    // --- end RoughCut ---

    // --- Cut to music (ProjectEditorMusic.cpp) ---
    // "Edit to the music": analyses the song (on the worker pool), measures each video of the
    // footage in turn, plans the shots on the beat and, in one undo entry, replaces the main
    // track's clips, puts the song on a fresh audio track (other audio tracks but a main one or
    // one carrying a voice, and every camera track, go), adds white flashes at hype and a camera track with its
    // moves, and marks the cut's beats. Main thread. Throws AIError "The song's file is
    // missing." before any analysis, the audio reader's error for a song that can't be read,
    // and AIError "Nothing to cut: add footage and a song." for an empty plan; the project is
    // then untouched. A start or length that is not a number counts as absent (the start 0,
    // the length automatic).
    Task<MusicEdit::Summary> cutToMusic(Asset song, std::vector<Asset> footage,
                                        MusicEdit::CutChoices choices);
    // --- end Cut to music ---

    // --- Scenes3D (ProjectEditorScenes3D.cpp) ---
    using SceneChange = std::function<void(Scene3D&)>;
    static constexpr std::string_view newSceneEditName = "New 3D scene";
    // "New 3D scene": a scene with the new-scene defaults (named "Scene N" without a name)
    // appended to the project's scenes; it becomes current, the 3D selection is cleared and
    // the 3D time goes to 0. The workspace is not switched.
    Scene3D newScene3D(std::optional<std::string> name = std::nullopt);
    // The scene named by currentSceneID, else the first scene; none without scenes.
    std::optional<Scene3D> getCurrentScene() const;
    // updateScene3D on the current scene, made first when there is none.
    void editCurrentScene(std::string_view name, bool live, const SceneChange& change);
    // The first scene with the id changed, as a live edit or a committed one; an id that names
    // no scene changes nothing (the edit still passes through the edit wrapper).
    void updateScene3D(const Uuid& sceneID, std::string_view name, bool live,
                       const SceneChange& change);
    // "Add " and the object's name: the object with the new-object defaults appended to the
    // current scene (made first when there is none), below or above those there already;
    // it becomes the 3D selection.
    Object3D addObject3D(MeshSource mesh, std::optional<std::string> name = std::nullopt,
                         std::optional<Material3D> material = std::nullopt,
                         std::vector<Motion3D> motions = {});
    // The uniform scale at which the mesh spans `fraction` of the frame width, `depth` units
    // nearer the camera than its target; 1 when the mesh gives no bounding box (the shared 3D
    // renderer measures the mesh, building and caching it).
    float fitScale3D(const MeshSource& mesh, double fraction, float depth) const;
    // The material a new object of that mesh gets.
    static Material3D makeDefaultMaterial(const MeshSource& mesh);
    // --- end Scenes3D ---

    // --- ScriptVideo (ProjectEditorScriptVideo.cpp) ---
    // "Script to video": the script's cards timed on the song's beats (or a 118 BPM grid),
    // their text clips over gradient backgrounds changing every four cards, 3D icons (one
    // scene per shape, each made under its own undo entries first), particles, an end card
    // with the brand and the call to action, the camera's punches and the song, all put into
    // the timeline in one undo entry. `from` is clamped to the song (not finite or negative:
    // 0; at or past its end: 0). Throws AIError "Write a few sentences first." for a script
    // without words, and the audio reader's error for a song that can't be read; the project
    // is then untouched. A song whose file is gone plays over the grid.
    Task<ScriptVideo::Result> makeScriptVideo(std::string script, ScriptVideo::Style style,
                                              std::optional<Asset> song, double from,
                                              std::optional<std::string> brand,
                                              std::optional<std::string> cta);
    // --- end ScriptVideo ---

    // --- TalkDesign (ProjectEditorTalkDesign.cpp) ---
    using TalkResult = pelmora::TalkResult;
    static constexpr std::string_view punchInsEditName = "Punch-ins";
    static constexpr std::string_view designEditName = "Design";
    static constexpr std::string_view iconSceneEditName = "Icon";
    static constexpr std::string_view iconClipEditName = "3D icon";
    static constexpr std::string_view screenshotEditName = "Screenshot";
    // The talking-head designer: the clip (its words timed from its trimIn) cut to the kept
    // speech of the talk plan (or the plan given, or exactly the sentences to keep) at the
    // pace, then punch-ins on every other piece, karaoke captions, text cards and 3D icons on
    // the cues, and screenshots over the sentences that talk about them, each its own undo
    // step. Everything placed maps source time by the rate the cut sized its pieces by. Main
    // thread; suspends for the subject search and the screenshot reading, and after each finds
    // the pieces again by id; when the editor was closed meanwhile it stops without writing and
    // gives none. None, with the project untouched, without the clip, its asset, a sentence or
    // a kept range.
    Task<std::optional<TalkResult>> designTalk(Uuid clipID, std::vector<TranscriptWord> words,
                                               TalkOptions options);
    // --- end TalkDesign ---

    // --- MagicLayers (ProjectEditorMagicLayers.cpp) ---
    static constexpr std::string_view splitFailedMessage = "This image couldn't be split";
    static constexpr std::string_view magicLayersMessage =
        "Two layers: move the subject, the scene is repaired ✦";
    // The longest side the split looks at; both new pictures have that size.
    static constexpr double magicLayersSide = 3000;
    // "Magic layers": the image layer split on this computer into its subject (a new layer
    // directly above, selected) and its scene with the subject area repainted from around it.
    // The picture work runs on a worker; `done` gets whether the layers were made (never after
    // the editor was closed). A layer gone or showing another picture by then gets no edit;
    // the two pictures stay in the library.
    void makeMagicLayers(const Uuid& layerID, std::function<void(bool)> done = {});
    // --- end MagicLayers ---

    // --- families end ---

    // Runs `work` on the background pool and then `apply` with its result on the main thread,
    // unless the editor was torn down or destroyed meanwhile.
    template <class Work, class Apply>
    void runInBackground(Work work, Apply apply);

signals:
    // Each change, at once: for what must follow the editor within the same call.
    void changed(pelmora::EditorField field);
    // What views rebuild and repaint on: see the top of this file.
    void settled(pelmora::EditorField field);

private:
    template <class T>
    void assignObserved(T& member, T value, EditorField field) {
        const bool same = member == value;
        member = std::move(value);
        if (!same) announce(field);
    }
    // Tells `changed` now and `settled` now or at the turn's end.
    void announce(EditorField field);
    // Tells the player, then `settled` of the fields, gathered in batches, each once, oldest
    // first.
    void settleGathered();
    void queueSettling();
    // The player follows the timeline like the views: at once, or once at the turn's end.
    void tellTimelineChanged();
    // Applies a change to the project and announces it, whether or not it changed anything.
    // Unchecked: for the editor's own set-up only.
    void mutateProject(const ProjectChange& mutation);
    // The project as the change leaves it, or none (with the error toast) when that would hold
    // a number that is not finite. The project itself is not touched.
    std::optional<Project> prepareChange(const ProjectChange& mutation);
    // The error toast of a refused number.
    void refuseNonFinite();
    // Makes a prepared result the project and announces it.
    void commitProject(Project next);
    // Appends by the push rule: at most 200 entries, the oldest dropped.
    void pushUndo(UndoEntry entry);
    // The shared core of undo and redo.
    void stepHistory(std::deque<UndoEntry>& source, std::deque<UndoEntry>& destination);
    // Keeps the current page and the selections pointing at what the restored project holds.
    void reconcileAfterRestore();
    // A playhead left at or past the end by a change that shortened the timeline (from
    // `durationBefore`) goes to the new end's last frame, and the player shows it.
    void keepPlayheadWithinTimeline(double durationBefore);
    // Where a new text of this content is placed: one line at most 86 % of the page wide,
    // centred on the point or the page.
    Rect makeTextFrame(const TextContent& content, std::optional<Point> point) const;

    struct KeyedEdit {
        EditKey key;
        Scheduler::Clock::time_point at;
    };

    Project project_;
    EditorHost& app_;
    Scheduler& scheduler_;
    Workspace workspace_;

#define PELMORA_EDITOR_MEMBER_(Type, name, Name, initial) Type name##_ = initial;
    PELMORA_EDITOR_OBSERVED_FIELDS(PELMORA_EDITOR_MEMBER_)
#undef PELMORA_EDITOR_MEMBER_

    Rect pageRectInWindow_;
    std::map<Uuid, Rect> clipRectsInWindow_;
    double timelineViewportWidth_ = 900;
    std::deque<UndoEntry> undoStack_;
    std::deque<UndoEntry> redoStack_;
    std::optional<Project> gestureSnapshot_;
    std::optional<KeyedEdit> lastRepeat_;
    std::function<void()> timelineDidChange_;
    // Pending delayed work; destroying a handle cancels it, so none outlives the editor.
    std::unique_ptr<ScheduledTask> saveTask_;
    std::unique_ptr<ScheduledTask> liveEndTask_;
    std::unique_ptr<ScheduledTask> readoutTask_;
    bool unsaved_ = false;
    // Counts the changes that asked for a save, so a save knows whether it has caught up.
    std::uint64_t changesToSave_ = 0;
    // Shared with background work; false once torn down or destroyed. Read and written on the
    // main thread only.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The latest pending switch of each clip, by switch; older pendings are dropped.
    std::map<Uuid, std::uint64_t> pendingDuckSwitches_;
    std::map<Uuid, std::uint64_t> pendingVoiceSwitches_;
    std::uint64_t switchCount_ = 0;
    // Sounds being listened to for the duck curve, each asked for once at a time.
    std::set<Uuid> listeningForDucks_;
    // Fields changed in change batches and not yet settled, and whether a settling is queued.
    std::vector<EditorField> unsettled_;
    bool timelineUnsettled_ = false;
    bool settlingQueued_ = false;
    // Last, so that it goes first: its clean-up still finds the editor whole.
    std::unique_ptr<MontagePlayer> loadedPlayer_;
};

template <class Work, class Apply>
void ProjectEditor::runInBackground(Work work, Apply apply) {
    QThreadPool::globalInstance()->start(
        [alive = alive_, work = std::move(work), apply = std::move(apply)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, apply = std::move(apply), result = std::move(result)]() mutable {
                    if (*alive) apply(std::move(result));
                },
                Qt::QueuedConnection);
        });
}

}  // namespace pelmora
