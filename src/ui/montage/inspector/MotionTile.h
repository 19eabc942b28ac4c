#pragma once
// One choice in the animation editor's grids: a small picture of the entrance, exit or loop
// with its title under it. The picture is still until the pointer rests on the tile; then it
// plays the motion in a loop. The "None" choice shows the "nosign" symbol and never renders.

#include <functional>

#include <QAbstractButton>

#include "model/TextStyle.h"
#include "platform/core/Scheduler.h"
#include "ui/montage/inspector/MotionPreview.h"

namespace pelmora {

class MotionTile : public QAbstractButton {
    Q_OBJECT

public:
    using Sample = MotionSample;
    static constexpr int pictureHeight = 58;
    static constexpr int titleGap = 5;
    static constexpr double radius = 10;

    MotionTile(const QString& title, const Sample& sample, bool isText, const TextStyle& look,
               Scheduler& scheduler, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // A new look or kind of sample text (the picture renders again when it differs).
    void setLook(bool isText, const TextStyle& look);
    const Sample& sample() const { return sample_; }
    bool isHovering() const { return hovering_; }
    // The picture inside; none for the empty sample.
    MotionPreview* preview() const { return preview_; }
    // The pointer comes to rest on the tile or leaves it.
    void setHovering(bool hovering);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Sample sample_;
    MotionPreview* preview_ = nullptr;
    bool selected_ = false;
    bool hovering_ = false;
};

}  // namespace pelmora
