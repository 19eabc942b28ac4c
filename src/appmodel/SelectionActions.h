#pragma once
// The work behind the selection action bar of the professional panel: what each control runs,
// which part runs off the main thread, and how the outcome is reported. No view here; the
// panel draws the bar over this and binds its controls to these handlers.
//
// Pixel jobs (Erase, Content-aware fill) set `busy` when they start and clear it before their
// result is used; a failed one says "Not enough picture around the selection to fill it.". A
// job keeps what it captured; one finishing after its editor was closed changes nothing. Jobs
// go on when the bar goes away. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPointer>

#include "editor/EditorTools.h"
#include "editor/SelectionModify.h"
#include "model/Layer.h"

namespace pelmora {

class ProjectEditor;
class GenerationCenter;
}

namespace pelmora {

class SelectionActions {
public:
    static constexpr std::string_view eraseName = "Erase selection";
    static constexpr std::string_view contentAwareFillName = "Content-aware fill";
    static constexpr std::string_view maskName = "Mask from selection";
    static constexpr std::string_view generativeFillName = "Generative fill";
    // The amounts of each "Modify" submenu, in pixels.
    static const std::vector<double>& modifyAmounts();

    // Takes a picture and a mask of its size; gives the changed picture's PNG file or none.
    using PixelOperation = std::function<std::optional<std::string>(const QImage&, const QImage&)>;

    SelectionActions(ProjectEditor& editor, GenerationCenter& generator);

    // The request of the generative fill field (view state); shared with running jobs, which
    // empty it on success.
    std::string& prompt() { return state_->prompt; }
    // A pixel job of the bar runs.
    bool isBusy() const { return state_->busy; }
    // Told on the main thread each time `busy` changes.
    void setBusyObserver(std::function<void(bool)> observer) {
        state_->observer = std::move(observer);
    }

    // "Erase" and "Content-aware fill": nothing unless the layer shows an image that loads;
    // `done` runs when the job has ended (never after the editor was closed).
    void erase(const Layer& layer, const PixelSelection& selection, std::function<void()> done = {});
    void contentAwareFill(const Layer& layer, const PixelSelection& selection,
                          std::function<void()> done = {});
    // "Mask": the selection becomes the layer's mask ("Mask from selection") and the selection
    // goes.
    void maskFromSelection(const Layer& layer, const PixelSelection& selection,
                           std::function<void()> done = {});
    // "Copy to layer", "Cut to layer" and "Fill" run as tasks just after the press; Fill paints
    // with the brush colour current when its task runs. `busy` is not touched.
    void copyToLayer(std::function<void()> done = {});
    void cutToLayer(std::function<void()> done = {});
    void fill(std::function<void()> done = {});
    // "Crop", "Inverse", a "Modify" item and Deselect act at once.
    void crop();
    void inverse();
    void modify(SelectionModify operation, double amount);
    void deselect();
    // The request field's submit: the selection repainted by the generation service from the
    // request (white space around it removed). Nothing for an empty request, a layer without a
    // picture or pictures that cannot be encoded. On success one "Generative fill" edit, the
    // selection and the request cleared; a failure is told by its own words. `done` gets
    // whether the layer changed.
    void generativeFill(const Layer& layer, const PixelSelection& selection,
                        std::function<void(bool)> done = {});

private:
    struct State {
        bool busy = false;
        std::string prompt;
        std::function<void(bool)> observer;
        void setBusy(bool value);
    };
    void runPixelJob(const Layer& layer, const PixelSelection& selection, PixelOperation operation,
                     std::string_view undoName, std::string_view tool, std::function<void()> done);
    // Runs `action` on the main thread just after this call returns, while the editor lives.
    void soon(std::function<void(ProjectEditor&)> action);

    QPointer<ProjectEditor> editor_;
    GenerationCenter* generator_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pelmora
