#pragma once
// Watches the slider rows of an editor whose drags write through a live gesture. A release
// ends a drag as usual (the gesture then closes itself after its pause). A drag cut short by
// anything else (the editor hidden with its tab or its panel, its layer deselected or replaced,
// the row hidden with its effect) is ended here at once: the gesture is closed through `end`,
// and the held slider lets go (a hidden one) or stops writing until its button comes up (a
// visible one, whose steps would otherwise land on another layer).

#include <functional>
#include <set>

#include <QObject>

namespace pelmora {

class SliderRow;

class SliderDragWatch : public QObject {
    Q_OBJECT

public:
    SliderDragWatch(std::function<void()> end, QObject* parent = nullptr);
    ~SliderDragWatch() override;

    void watch(SliderRow* row);
    // Whether a step of the row may be written now (not while its cut drag is still held).
    bool allows(const SliderRow* row) const;
    // After a live step was written: a step of a held slider leaves a gesture to end.
    void noteLiveStep();
    // True while a held slider's steps have opened a gesture.
    bool isOpen() const { return open_; }
    // Ends the drag of every held row: `leaving` when the editor is being hidden or destroyed
    // (its rows let go at once), else when its layer changed under a held row.
    void cutAll(bool leaving);
    // Ends the drags of held rows no longer visible.
    void cutHidden();

private:
    void cut(SliderRow* row, bool leaving);
    void finish();
    bool anyHeld() const;

    std::function<void()> end_;
    std::set<SliderRow*> rows_;
    std::set<const SliderRow*> blocked_;
    bool open_ = false;
    bool lettingGo_ = false;
};

}  // namespace pelmora
