#pragma once
// The state of one study sheet and the work that fills it: the study of the reference video
// (from the process's cache, or made with its progress), a thumbnail per shot, the selected
// shot, and the actions that reuse the study in the open project (its music, its rhythm, the
// decal, the rebuild prompt and the agent's rebuild), each reporting in the note line or the
// agent log.
//
// Main thread only. Tasks hold the model by shared ownership, never a widget. Once the sheet is
// closed (or its editor stops being the open one) nothing that ends later writes into it; a
// decal or an agent run only ever edits the editor it started with, and an agent run is
// stopped when that editor closes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>

#include "editor/VideoDecal.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "study/VideoStudy.h"

namespace pelmora {

class AgentRunner;
class AppModel;
class ClaudeClient;
class ProjectEditor;

class StudySheetModel : public QObject, public std::enable_shared_from_this<StudySheetModel> {
    Q_OBJECT

public:
    static constexpr std::string_view openingText = "Opening…";
    static constexpr std::string_view fileMissingText = "This video's file is missing.";
    static constexpr std::string_view fallbackName = "Video";
    static constexpr std::string_view musicNote = "Its music is on your timeline.";
    static constexpr std::string_view rhythmNote = "Your shots now follow its rhythm.";
    static constexpr std::string_view promptNote =
        "Prompt copied: paste it into Claude Code or Codex.";
    static constexpr std::string_view nothingStandsOutNote = "Nothing stands out in that shot.";
    static constexpr std::string_view agentRequestPrefix = "› Rebuild the style of ";
    static constexpr std::string_view agentWarningPrefix = "\xE2\x9A\xA0\xEF\xB8\x8E ";
    // Thumbnails fit in this square; cut-outs are made from frames fitting in the larger one.
    static constexpr int thumbnailSide = 180;
    static constexpr int cutOutSide = 1600;
    // Elements cut out per shot by "Decal it all".
    static constexpr int decalElementsPerShot = 2;

    static std::shared_ptr<StudySheetModel> make(ProjectEditor& editor, Uuid assetID);
    ~StudySheetModel() override;

    // --- Texts ---------------------------------------------------------------------------------
    // The statistics chips, left to right.
    static std::vector<std::string> makeChips(const VideoStudy& study);
    // "Shot 3 · 3.20 – 4.75 s · cut".
    static std::string makeShotLine(const VideoStudy::Shot& shot);
    // "Camera: static · scale ×1.00 · shake 0.000", with " · +0.05 s from the beat" when known.
    static std::string makeCameraLine(const VideoStudy::Shot& shot);
    // "0.52s": a tile's length.
    static std::string makeLengthText(const VideoStudy::Shot& shot);
    // " 1.25": a text's start in the list.
    static std::string makeTextStart(double seconds);
    static std::string makeCutOutNote(int added);
    static std::string makeDecalNote(const VideoDecal::Result& result);
    // The prompt for an outside AI client (and the agent) to rebuild the reference's style.
    static std::string makeRebuildPrompt(const std::filesystem::path& file);
    // The time a frame is asked for: max(seconds, 0) on a 1/600 s grid.
    static double frameTime(double seconds);

    // --- State ---------------------------------------------------------------------------------
    const Uuid& assetID() const { return assetID_; }
    const std::optional<VideoStudy>& study() const { return study_; }
    bool decalling() const { return decalling_; }
    const std::string& status() const { return status_; }
    const std::map<std::int64_t, QImage>& thumbs() const { return thumbs_; }
    const std::optional<std::int64_t>& selected() const { return selected_; }
    const std::optional<std::string>& note() const { return note_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::vector<std::string>& agentLog() const { return agentLog_; }
    bool agentBusy() const { return agentBusy_; }
    bool isClosed() const { return closed_; }
    // The selected shot when the selection names one.
    std::optional<VideoStudy::Shot> selectedShot() const;
    // The library asset's name, "Video" when the library has no such asset.
    std::string assetName() const;
    // The editor the sheet was opened for, while it is alive and still the open one.
    ProjectEditor* editor() const;

    // --- Work ----------------------------------------------------------------------------------
    // Gets the study (cache, or studied with progress), then the thumbnails one by one. Once.
    void load();
    void select(std::int64_t index);
    // The elements of the frame at `seconds` cut out into the library ("Cutout k").
    void cutOutShotElements(double seconds);
    void useItsMusic();
    void copyItsRhythm();
    void decalItAll();
    void copyPrompt();
    void rebuildWithAgent();
    // The sheet has gone: nothing writes into it any more. Safe to call more than once.
    void close();

    // The language model client the agent's rebuild uses; null: the shared one.
    static void setAgentClient(ClaudeClient* client);

signals:
    void changed();
    // The sheet should close now.
    void closeRequested();

private:
    StudySheetModel(ProjectEditor& editor, Uuid assetID);

    std::shared_ptr<ProjectEditor> sharedEditor() const;
    AppModel* app() const;
    void setNote(std::string note);
    void followOpenEditor();
    static Task<void> loadStudy(std::shared_ptr<StudySheetModel> self);
    static Task<void> cutOut(std::shared_ptr<StudySheetModel> self, std::filesystem::path file,
                             double seconds);
    static Task<void> decal(std::shared_ptr<StudySheetModel> self,
                            std::shared_ptr<ProjectEditor> editor, Asset asset, VideoStudy study);
    static Task<void> runAgent(std::shared_ptr<StudySheetModel> self,
                               std::shared_ptr<AgentRunner> runner, std::string request);

    QPointer<ProjectEditor> editor_;
    std::weak_ptr<const bool> editorAlive_;
    const Uuid assetID_;
    std::optional<VideoStudy> study_;
    bool decalling_ = false;
    std::string status_{openingText};
    std::map<std::int64_t, QImage> thumbs_;
    std::optional<std::int64_t> selected_;
    std::optional<std::string> note_;
    std::optional<std::string> error_;
    std::vector<std::string> agentLog_;
    bool agentBusy_ = false;
    bool loading_ = false;
    bool closed_ = false;
    std::shared_ptr<AgentRunner> runner_;
};

}  // namespace pelmora
