#include "ui/image/SliderDragWatch.h"

#include <QSlider>

#include "ui/kit/Controls.h"

namespace pelmora {

SliderDragWatch::SliderDragWatch(std::function<void()> end, QObject* parent)
    : QObject(parent), end_(std::move(end)) {}

SliderDragWatch::~SliderDragWatch() { finish(); }

void SliderDragWatch::watch(SliderRow* row) {
    rows_.insert(row);
    connect(row, &QObject::destroyed, this, [this, row] {
        rows_.erase(row);
        blocked_.erase(row);
    });
    connect(row->slider(), &QSlider::sliderReleased, this, [this, row] {
        blocked_.erase(row);
        // Let go by a cut, which ends the gesture itself at once.
        if (lettingGo_) return;
        // A release ends the drag the ordinary way: the gesture closes after its pause.
        if (!anyHeld()) open_ = false;
    });
}

bool SliderDragWatch::allows(const SliderRow* row) const {
    return !lettingGo_ && !blocked_.contains(row);
}

void SliderDragWatch::noteLiveStep() {
    if (anyHeld()) open_ = true;
}

bool SliderDragWatch::anyHeld() const {
    for (SliderRow* row : rows_)
        if (row->slider()->isSliderDown() && !blocked_.contains(row)) return true;
    return false;
}

void SliderDragWatch::cut(SliderRow* row, bool leaving) {
    QSlider* slider = row->slider();
    if (!slider->isSliderDown() || blocked_.contains(row)) return;
    if (!leaving && slider->isVisible()) {
        // Still under the pointer: its steps are refused until the button comes up.
        blocked_.insert(row);
    } else {
        // Gone from the screen: the button's release will never reach it. Letting go moves
        // the value to the thumb's last place, a step that must not open another gesture.
        lettingGo_ = true;
        slider->setSliderDown(false);
        lettingGo_ = false;
    }
}

void SliderDragWatch::cutAll(bool leaving) {
    for (SliderRow* row : std::set<SliderRow*>(rows_)) cut(row, leaving);
    finish();
}

void SliderDragWatch::cutHidden() {
    bool cutOne = false;
    for (SliderRow* row : std::set<SliderRow*>(rows_)) {
        if (row->slider()->isSliderDown() && !blocked_.contains(row) && !row->slider()->isVisible()) {
            cut(row, true);
            cutOne = true;
        }
    }
    if (cutOne) finish();
}

void SliderDragWatch::finish() {
    if (!open_) return;
    open_ = false;
    if (end_) end_();
}

}  // namespace pelmora
