#pragma once
// The state of one prompt bar and the start of its requests. One model is kept per place
// (a child of the application model, found again by the place's name), so a view rebuilt in
// the same place keeps the text, the mode and the requests under way. The views are thin:
// they show the model and call it.
//
// Main thread only. A request runs in a task of its own (PromptRequests.h) that holds only the
// model's key: a request that ends after the model is gone changes nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "cloud/AIModels.h"
#include "model/Uuid.h"
#include "state/Requests.h"
#include "ui/prompt/PromptPlacement.h"

namespace pelmora {

class AppModel;
class ClaudeClient;

class PromptBarModel : public QObject {
    Q_OBJECT

public:
    // A request under way: its id and the label the running line shows.
    struct Running {
        Uuid id;
        std::string label;
        bool operator==(const Running&) const = default;
    };

    // The agent log's first line: this prefix and the request.
    static constexpr std::string_view requestLinePrefix = "\xE2\x80\xBA ";

    PromptBarModel(AppModel& app, PromptPlacement placement, QObject* parent = nullptr);
    ~PromptBarModel() override;

    // A number naming this model for as long as it lives (never reused), and the living model
    // of a number: what a request holds across its waits.
    std::uint64_t key() const { return key_; }
    static PromptBarModel* find(std::uint64_t key);

    // The model of a place, made on first use as a child of `app`.
    static PromptBarModel& forPlace(AppModel& app, PromptPlace place);

    // The language model client agent requests use; none means the shared one.
    static void setAgentClient(ClaudeClient* client);
    static ClaudeClient* agentClient();

    AppModel& app() const { return app_; }
    PromptContext context() const { return context_; }
    bool isProminent() const { return prominent_; }

    const std::vector<PromptMode>& modes() const { return modes_; }
    // New chips: the mode moves to the first of them when it is not among them.
    void setModes(std::vector<PromptMode> modes);
    const std::string& text() const { return text_; }
    void setText(std::string text);
    PromptMode mode() const { return mode_; }
    void setMode(PromptMode mode);
    const std::string& aspect() const { return aspect_; }
    void setAspect(std::string aspect);
    bool useReference() const { return useReference_; }
    void setUseReference(bool use);
    // In the order they started.
    const std::vector<Running>& running() const { return running_; }
    const std::vector<std::string>& agentLog() const { return agentLog_; }
    void setAgentLog(std::vector<std::string> lines);
    void appendAgentLine(std::string line);
    // The log's close button: the log empties, and its lines are kept so the bar can bring
    // them back (reopenAgentLog) until the next request or close replaces them.
    void closeAgentLog();
    void reopenAgentLog();
    // Closed lines that can come back while the log is empty.
    bool canReopenAgentLog() const { return agentLog_.empty() && !closedLog_.empty(); }

    // --- Derived values ---------------------------------------------------------------------
    AIModel imageModel() const;
    AIModel videoModel() const;
    // A picture selected where the bar stands can go with an image or video request.
    bool canUseReference() const;
    // The aspect ratio a request uses now.
    std::string resolvedAspect() const;
    // The options chip's line.
    std::string optionsSummary() const;
    // A price as the generation centre writes it.
    std::string costText(double usd) const;
    // The send buttons' rule: text left after trimming spaces and tabs.
    bool canSend() const;

    // --- Actions ----------------------------------------------------------------------------
    // Starts a request from the text; false (nothing changed) when the text is only white
    // space and line breaks.
    bool submit();
    // Asks the shown view to put the keyboard focus into the field.
    void requestFocus();
    // The prominent layout's rule when it shows: a pending composer request for one of the
    // chips selects it and asks for the focus, else a mode outside the chips moves to the
    // first chip.
    void appearProminent();
    // The compact layout's rule when it shows: video in the montage, image elsewhere.
    void appearCompact();

    // --- For the request tasks ------------------------------------------------------------
    void finishRequest(const Uuid& id);
    // A failed request's text goes back into the field: alone when the field is empty, else
    // on a line above what was typed since.
    void restoreFailedText(const std::string& prompt);
    // The selected picture's file when the reference switch is on (the rule of
    // canUseReference, whatever the mode); none otherwise.
    std::optional<std::filesystem::path> referenceFile() const;

signals:
    void modesChanged();
    void textChanged();
    void modeChanged();
    void aspectChanged();
    void useReferenceChanged();
    void runningChanged();
    void agentLogChanged();
    void focusRequested();

private:
    std::optional<Uuid> selectedPictureAsset() const;

    std::uint64_t key_;
    AppModel& app_;
    PromptContext context_;
    bool prominent_;
    std::vector<PromptMode> modes_;
    std::string text_;
    PromptMode mode_ = PromptMode::image;
    std::string aspect_ = "auto";
    bool useReference_ = false;
    std::vector<Running> running_;
    std::vector<std::string> agentLog_;
    std::vector<std::string> closedLog_;
};

}  // namespace pelmora
