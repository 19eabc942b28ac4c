// Changing the project's canvas format, and two timeline settings beside it: zooming the
// timeline to fit and what shows behind clips that do not fill the frame.

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"
#include "state/ProjectStore.h"

namespace pelmora {

namespace {

constexpr double timelineMargin = 60;
constexpr double minPixelsPerSecond = 8;
constexpr double maxPixelsPerSecond = 400;

bool isUsableFormatSide(double side) {
    return std::isfinite(side) && side > 0;
}

// One direction's factor as a ratio, so that whole-number layouts map to whole numbers
// (540 × 1920 / 1080 is 960 exactly, 540 × (1920 / 1080) is not).
struct Ratio {
    double to = 1;
    double from = 1;
    double apply(double value) const { return value * to / from; }
    double value() const { return to / from; }
};

// Moves frames from the old canvas to the new one: centres stretch with the canvas, sizes
// keep their proportions by the smaller factor.
struct Rescale {
    Ratio x;
    Ratio y;
    Ratio uniform;
    Size canvas;  // the new one

    static Rescale between(const Size& from, const Size& to) {
        Rescale r;
        // A side of the old canvas without a length gives no factor to stretch by.
        r.x = isUsableFormatSide(from.width) ? Ratio{to.width, from.width} : Ratio{};
        r.y = isUsableFormatSide(from.height) ? Ratio{to.height, from.height} : Ratio{};
        r.uniform = r.x.value() <= r.y.value() ? r.x : r.y;
        r.canvas = to;
        return r;
    }

    Point point(const Point& p) const { return {x.apply(p.x), y.apply(p.y)}; }

    Rect frame(const Rect& f) const {
        const Point centre = point({f.midX(), f.midY()});
        const Size size{uniform.apply(f.width()), uniform.apply(f.height())};
        return {{centre.x - size.width * 0.5, centre.y - size.height * 0.5}, size};
    }

    void layer(Layer& l) const {
        // An adjustment layer works on everything below it, so it keeps covering the canvas
        // whatever its proportions.
        if (l.isAdjustmentLayer()) {
            l.frame = {{0, 0}, canvas};
            return;
        }
        l.frame = frame(l.frame);
        if (TextContent* text = l.content.getMutable<LayerContent::Text>())
            text->style.size = uniform.apply(text->style.size);
    }

    void page(Design& d) const {
        d.size = canvas;
        for (std::size_t i = 0; i < d.layers.size(); ++i) layer(d.layers.mutableAt(i));
        // Members keep their proportions while their centres stretch, so a group's own
        // rescaled box no longer bounds them.
        d.updateGroupFrames();
        if (d.guides)
            for (PageGuide& guide : *d.guides)
                guide.position = guide.axis == PageGuide::Axis::vertical ? x.apply(guide.position)
                                                                         : y.apply(guide.position);
    }

    void clip(Clip& c) const {
        layer(c.layer);
        if (c.keyframes)
            for (ClipKeyframe& key : *c.keyframes) key.center = point(key.center);
    }
};

}  // namespace

void ProjectEditor::resizeProject(const CanvasFormat& format) {
    // A canvas without area (or without a number for a side) would flatten every frame.
    if (!isUsableFormatSide(format.size.width) || !isUsableFormatSide(format.size.height)) return;
    const Size oldSize = project_.format.size;
    const Rescale rescale = Rescale::between(oldSize, format.size);

    editProject("Resize", [&](Project& p) {
        p.format = format;
        // Pages of another size keep their layout; only untouched elements stay shared.
        for (std::size_t i = 0; i < p.designs.size(); ++i)
            if (p.designs[i].size == oldSize) rescale.page(p.designs.mutableAt(i));
        Timeline& timeline = p.timeline;
        for (std::size_t t = 0; t < timeline.tracks.size(); ++t)
            for (std::size_t c = 0; c < timeline.tracks[t].clips.size(); ++c) {
                if (timeline.tracks[t].clips[c].layer.content.is<LayerContent::Audio>()) continue;
                rescale.clip(timeline.tracks.mutableAt(t).clips.mutableAt(c));
            }
    });
    setFitRequest(fitRequest_ + 1);
}

void ProjectEditor::resizeCopy(const CanvasFormat& format) {
    save();
    app_.getProjects().finishPendingSave(project_.id);
    // When this project could not be saved, the host's word on where its changes went stays
    // shown rather than the success.
    const bool saved = !unsaved_;
    // Opening the copy releases this editor: everything used after it is held here.
    EditorHost& app = app_;
    const CanvasFormat target = format;

    Project copy = project_;
    copy.id = Uuid::random();
    copy.name = project_.name + " · " + target.name;
    copy.createdAt = Date::now();
    copy.updatedAt = copy.createdAt;
    const Uuid copyID = copy.id;
    app.getProjects().save(copy);
    app.openEditor(std::move(copy));

    // Only the copy is resized. When it could not be opened, the editor open now is still
    // this one (or none), and the host has shown why.
    ProjectEditor* editor = app.getEditor();
    if (!editor || editor->getProject().id != copyID) return;
    editor->resizeProject(target);
    if (saved) app.showToast("Copy resized to " + target.name, Toast::Style::success);
}

void ProjectEditor::zoomTimelineToFit() {
    const double length = std::max(project_.timeline.computeDuration(), 1.0);
    const double fit = (timelineViewportWidth_ - timelineMargin) / length;
    // A width that is not a number zooms all the way out.
    setPixelsPerSecond(std::isnan(fit) ? minPixelsPerSecond
                                       : std::clamp(fit, minPixelsPerSecond, maxPixelsPerSecond));
}

void ProjectEditor::setCanvasFill(const CanvasFill& fill) {
    editCanvasFill("Canvas", fill);
}

}  // namespace pelmora
