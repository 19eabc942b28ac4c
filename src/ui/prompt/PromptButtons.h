#pragma once
// The prompt bar's buttons: the mode chips of the prominent layout, the compact layout's mode
// menu, the Generate button, the round send button and the reference-picture switch. Each is
// painted; none takes the keyboard focus from the field.

#include <functional>

#include <QAbstractButton>
#include <QColor>

#include "state/Requests.h"

class QMenu;

namespace pelmora {

// One mode of the prominent layout: its icon and title on a capsule, lit while chosen.
class ModeChip : public QAbstractButton {
    Q_OBJECT

public:
    explicit ModeChip(PromptMode mode, QWidget* parent = nullptr);
    PromptMode mode() const { return mode_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PromptMode mode_;
    bool selected_ = false;
};

// The compact layout's mode: the mode's icon and title on a sky capsule; its menu lists every
// mode and tells the one chosen.
class ModeMenuButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ModeMenuButton(QWidget* parent = nullptr);
    void setMode(PromptMode mode);
    PromptMode mode() const { return mode_; }
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;

signals:
    void modeChosen(PromptMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMenu();

    PromptMode mode_ = PromptMode::image;
    QMenu* menu_;
};

// The prominent layout's "Generate": the sparkle and the word on the light button gradient.
class GenerateButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit GenerateButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The compact layout's round send button: lit (light gradient, ink sparkle, sky glow) while
// the field holds text, faint while it is empty.
class SendButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 34;
    // The glow's radius beyond the circle.
    static constexpr int glowRoom = 8;

    explicit SendButton(QWidget* parent = nullptr);
    void setLit(bool lit);
    bool isLit() const { return lit_; }
    // The circle, centred in the button.
    QRectF circleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool lit_ = false;
};

// The paperclip that sends the selected picture along as a reference.
class ReferenceSwitch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr const char* onHelp = "The selected picture is used as a reference";
    static constexpr const char* offHelp = "Use the selected picture as a reference";

    explicit ReferenceSwitch(QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    QSize sizeHint() const override { return {30, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

}  // namespace pelmora
