/*
 * Keeps the state of a prompt bar and turns its text into requests. Most setters return silently
 * when the value is unchanged, so a view may write back what it was just shown without starting a
 * loop. submit moves the text into a running entry and hands the prompt to PromptRequests;
 * finishRequest later removes that entry, and restoreFailedText can bring the prompt back. A
 * registry of living models, filled by the constructor and emptied by the destructor, lets a
 * request look its model up by number. The registry and the agent client are shared by all bars
 * and have no lock.
 */
#include "ui/prompt/PromptBarModel.h"

#include <algorithm>
#include <map>
#include <utility>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Task.h"
#include "storage/AssetFiles.h"
#include "ui/prompt/PromptOptions.h"
#include "ui/prompt/PromptRequests.h"

namespace pelmora {
namespace {

// The pointers do not own the models. The map is made on first use, so it exists before the first
// constructor writes to it.
std::map<std::uint64_t, PromptBarModel*>& livingBars() {
    static std::map<std::uint64_t, PromptBarModel*> bars;
    return bars;
}

// Counts up from 1, so 0 names no model. Unlike an address, a number is not handed to a later
// model, so an old request cannot find the wrong one.
std::uint64_t nextBarKey() {
    static std::uint64_t last = 0;
    return ++last;
}

// Returns a reference to the pointer itself, so the setter can assign through it. Null until a
// client is installed.
ClaudeClient*& installedAgentClient() {
    static ClaudeClient* client = nullptr;
    return client;
}

// Compares plain ASCII characters. The bytes of a multi-byte UTF-8 character are all above that
// range, so trimming cannot cut one in half.
bool isPromptSpace(char c, bool lineBreaks) {
    if (c == ' ' || c == '\t') return true;
    return lineBreaks && (c == '\n' || c == '\r' || c == '\v' || c == '\f');
}

// With line breaks on, "  a b \n" gives first 2 and last 5, so "a b"; with them off the final line
// break stops the second loop and "a b \n" remains. For blank text first reaches the end and the
// result is empty.
std::string trimPrompt(std::string_view text, bool lineBreaks) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isPromptSpace(text[first], lineBreaks)) ++first;
    while (last > first && isPromptSpace(text[last - 1], lineBreaks)) --last;
    return std::string(text.substr(first, last - first));
}

bool containsMode(const std::vector<PromptMode>& modes, PromptMode mode) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

}  // namespace

// A compact bar stops after registering and does not follow composer requests.
PromptBarModel::PromptBarModel(AppModel& app, PromptPlacement placement, QObject* parent)
    : QObject(parent),
      key_(nextBarKey()),
      app_(app),
      context_(placement.context),
      prominent_(placement.prominent),
      modes_(std::move(placement.modes)) {
    livingBars()[key_] = this;
    if (!prominent_) return;
    // A request from elsewhere (a quick start) opens the bar in its mode.
    connect(&app_, &AppModel::composerRequestChanged, this, [this] {
        // The change may also be that the request was cleared.
        const std::optional<ComposerRequest>& request = app_.getComposerRequest();
        if (!request) return;
        setMode(request->mode);
        requestFocus();
    });
}

PromptBarModel::~PromptBarModel() { livingBars().erase(key_); }

PromptBarModel* PromptBarModel::find(std::uint64_t key) {
    const auto found = livingBars().find(key);
    return found == livingBars().end() ? nullptr : found->second;
}

// The application model owns the result as its child, so the reference lasts until that model
// deletes it.
PromptBarModel& PromptBarModel::forPlace(AppModel& app, PromptPlace place) {
    const QString name = QString::fromUtf8(placeKey(place).data(),
                                           static_cast<qsizetype>(placeKey(place).size()));
    if (auto* kept = app.findChild<PromptBarModel*>(name, Qt::FindDirectChildrenOnly)) return *kept;
    auto* model = new PromptBarModel(app, placementOf(place, app.getHomeMode()), &app);
    // The name is what the next call searches for; without it each call would make a new, empty
    // model.
    model->setObjectName(name);
    if (place == PromptPlace::homeMain) {
        // The model is the connection's context, so the link ends with it.
        connect(&app, &AppModel::homeModeChanged, model,
                [model, &app] { model->setModes(homeModes(app.getHomeMode())); });
    }
    return *model;
}

void PromptBarModel::setAgentClient(ClaudeClient* client) { installedAgentClient() = client; }

ClaudeClient* PromptBarModel::agentClient() { return installedAgentClient(); }

void PromptBarModel::setModes(std::vector<PromptMode> modes) {
    if (modes == modes_) return;
    modes_ = std::move(modes);
    // Announced before the mode moves, so views have the new chips when modeChanged arrives. If
    // the mode is video and the new list holds just image, the chips are rebuilt first and image
    // is selected next. An empty list leaves the mode alone.
    emit modesChanged();
    if (!modes_.empty() && !containsMode(modes_, mode_)) setMode(modes_.front());
}

void PromptBarModel::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    emit textChanged();
}

// Accepts a mode outside modes_ too; setModes and appearProminent do that check themselves.
void PromptBarModel::setMode(PromptMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit modeChanged();
}

void PromptBarModel::setAspect(std::string aspect) {
    if (aspect == aspect_) return;
    aspect_ = std::move(aspect);
    emit aspectChanged();
}

void PromptBarModel::setUseReference(bool use) {
    if (use == useReference_) return;
    useReference_ = use;
    emit useReferenceChanged();
}

void PromptBarModel::setAgentLog(std::vector<std::string> lines) {
    if (lines == agentLog_) return;
    agentLog_ = std::move(lines);
    emit agentLogChanged();
}

// A line arriving after a close starts a new log, and the closed lines cannot be reopened while it
// has lines.
void PromptBarModel::appendAgentLine(std::string line) {
    agentLog_.push_back(std::move(line));
    emit agentLogChanged();
}

void PromptBarModel::closeAgentLog() {
    // Closing an empty log must not overwrite the lines kept from the last close.
    if (agentLog_.empty()) return;
    closedLog_ = std::move(agentLog_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    agentLog_.clear();
    emit agentLogChanged();
}

void PromptBarModel::reopenAgentLog() {
    if (!canReopenAgentLog()) return;
    agentLog_ = std::move(closedLog_);
    closedLog_.clear();
    emit agentLogChanged();
}

AIModel PromptBarModel::imageModel() const {
    return PromptOptions::imageModel(app_.getSettings().imageModel());
}

AIModel PromptBarModel::videoModel() const {
    return PromptOptions::videoModel(app_.getSettings().videoModel());
}

// Gives none without an editor, without a selection, for a selection that is not an image, and in
// contexts other than montage and design. The montage looks at the selected clip's layer, the
// design at the selected layer.
std::optional<Uuid> PromptBarModel::selectedPictureAsset() const {
    const ProjectEditor* editor = app_.getEditor();
    if (!editor) return std::nullopt;
    if (context_ == PromptContext::montage) {
        const std::optional<Clip> clip = editor->getSelectedClip();
        if (!clip) return std::nullopt;
        if (const auto* image = clip->layer.content.get<LayerContent::Image>())
            return image->assetID;
        return std::nullopt;
    }
    if (context_ == PromptContext::design) {
        const std::optional<Layer> layer = editor->getSelectedLayer();
        if (!layer) return std::nullopt;
        if (const auto* image = layer->content.get<LayerContent::Image>())
            return image->assetID;
    }
    return std::nullopt;
}

bool PromptBarModel::canUseReference() const {
    if (mode_ != PromptMode::image && mode_ != PromptMode::video) return false;
    return selectedPictureAsset().has_value();
}

// Reads the selection at the time of the call: a switch left on gives no file once something other
// than a picture is selected.
std::optional<std::filesystem::path> PromptBarModel::referenceFile() const {
    if (!useReference_) return std::nullopt;
    const std::optional<Uuid> asset = selectedPictureAsset();
    if (!asset) return std::nullopt;
    return AssetFiles::shared().lookupURL(*asset);
}

// The stored aspect stays as chosen and is resolved on each call, so it follows the open project's
// page size; with no editor there is no page to pass.
std::string PromptBarModel::resolvedAspect() const {
    const ProjectEditor* editor = app_.getEditor();
    const std::optional<Size> page =
        editor ? std::optional<Size>(editor->getProject().format.size) : std::nullopt;
    return PromptOptions::resolveAspect(aspect_, page);
}

std::string PromptBarModel::costText(double usd) const {
    return app_.getGenerator().formatCost(usd);
}

std::string PromptBarModel::optionsSummary() const {
    return PromptOptions::summary(mode_, app_.getSettings(),
                                  [this](double usd) { return costText(usd); });
}

// Looser than submit: a text of line breaks alone passes here, but submit trims those too and
// returns false.
bool PromptBarModel::canSend() const { return !trimPrompt(text_, false).empty(); }

bool PromptBarModel::submit() {
    std::string prompt = trimPrompt(text_, true);
    if (prompt.empty()) return false;
    setText("");
    // Tells apart two requests with the same prompt.
    const Uuid id = Uuid::random();
    // Listed before the request starts, so that finishRequest can find the entry however early it
    // is called. The label also needs the prompt before it is moved away below.
    running_.push_back({id, std::string(getTitle(mode_)) + ": " + prompt});
    emit runningChanged();
    // The picture is chosen now; its file is read and encoded by the request, off this thread.
    std::optional<std::filesystem::path> reference = referenceFile();
    PromptRequests::startRequest(*this, id, mode_, std::move(prompt), std::move(reference));
    return true;
}

void PromptBarModel::requestFocus() { emit focusRequested(); }

// The pending request is read but not cleared, so a second call gives the same result; the
// prominent bar relies on this, calling it when built and again on its first show.
void PromptBarModel::appearProminent() {
    const std::optional<ComposerRequest>& request = app_.getComposerRequest();
    if (request && containsMode(modes_, request->mode)) {
        setMode(request->mode);
        requestFocus();
        return;
    }
    if (!modes_.empty() && !containsMode(modes_, mode_)) setMode(modes_.front());
}

void PromptBarModel::appearCompact() {
    setMode(context_ == PromptContext::montage ? PromptMode::video : PromptMode::image);
}

// If "cat" failed and the field now holds "dog", the result is "cat\ndog". A field of white space
// is replaced by the prompt, and one that already contains it, such as "a cat", stays as it is.
void PromptBarModel::restoreFailedText(const std::string& prompt) {
    if (prompt.empty() || text_ == prompt) return;
    if (trimPrompt(text_, true).empty()) {
        setText(prompt);
        return;
    }
    // Sent again while it ran: the field already holds it.
    if (text_.find(prompt) != std::string::npos) return;
    setText(prompt + "\n" + text_);
}

// An unknown or already finished id changes nothing and sends no signal. Erasing keeps the others
// in their starting order.
void PromptBarModel::finishRequest(const Uuid& id) {
    const auto found = std::find_if(running_.begin(), running_.end(),
                                    [&](const Running& r) { return r.id == id; });
    if (found == running_.end()) return;
    running_.erase(found);
    emit runningChanged();
}

}  // namespace pelmora
