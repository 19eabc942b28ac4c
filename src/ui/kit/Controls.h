#pragma once
// The shared controls every panel is built from: the primary and quiet buttons, section
// titles, chips, labelled sliders, colour wells, swatch grids and the panels' search field.
// They hold no application state: each shows what its caller passes and tells every change
// through the callbacks it was given.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QColorDialog>
#include <QPointer>
#include <QWidget>

#include "model/RGBA.h"

class QLabel;
class QLineEdit;
class QSlider;

namespace pelmora {

// The main action of a panel: dark text on the light button gradient, with an accent glow
// that grows under the pointer.
class PrimaryButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double glowRoom = 14;  // room around the capsule for the glow
    static constexpr int hoverMs = 150;

    explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);
    // A symbol drawn before the title; none when empty.
    void setSymbol(std::string symbol);
    QSize sizeHint() const override;
    // The capsule, inside the room kept for the glow.
    QRectF capsuleRect() const;
    double hoverProgress() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateHover(bool in);
    double hover_ = 0;
    std::string symbol_;
};

// A secondary action: a faint capsule with a hairline border.
class QuietButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit QuietButton(const QString& title, QWidget* parent = nullptr);
    // A symbol drawn before the title; none when empty.
    void setSymbol(std::string symbol);
    // The title's and symbol's colour (a destructive action's red); the primary text colour
    // when none is set.
    void setTint(std::optional<QColor> tint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::string symbol_;
    std::optional<QColor> tint_;
};

// A section heading with an optional plain action at its trailing end.
class SectionTitle : public QWidget {
    Q_OBJECT

public:
    struct Action {
        QString label;
        std::function<void()> run;
    };
    SectionTitle(const QString& title, std::optional<Action> action = std::nullopt,
                 QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QAbstractButton* actionButton() const { return action_; }

private:
    QLabel* title_;
    QAbstractButton* action_ = nullptr;
};

// A selectable capsule.
class Chip : public QAbstractButton {
    Q_OBJECT

public:
    Chip(const QString& title, bool selected, std::function<void()> action,
         QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_;
};

// A label and its value's text over a slider. The row never moves its own value: every drag
// step calls `onChange`, and the thumb follows only when the caller sets the value it got.
class SliderRow : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<std::string(double)>;
    static constexpr int steps = 10000;
    static constexpr double displayLimit = 1e9;

    struct Range {
        double lower = 0;
        double upper = 1;
    };

    SliderRow(const QString& label, double value, Range range, std::function<void(double)> onChange,
              std::function<void()> onEnd, Format format = percentFormat, QWidget* parent = nullptr);

    // The value times 100, rounded half away from zero, as a whole number ("26", "-50").
    static std::string percentFormat(double value);
    // The text the row shows for a value: the format of the value held within ±1e9, or of the
    // range's lower bound when the value is not finite.
    static std::string valueText(double value, Range range, const Format& format);

    void setValue(double value);
    double value() const { return value_; }
    // A range that follows the document (a bound set by the layer's size).
    void setRange(Range range);
    Range range() const { return range_; }
    void setLabel(const QString& label);
    QString label() const;
    // A test seam: the user moves the thumb to exactly `value` (a value the slider's steps
    // cannot reach), as one step of a drag.
    void setUserValue(double value);
    bool isEditing() const { return editing_; }
    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return valueLabel_; }
    // What a double click on the value does: 0 when the range holds it, else the lower bound,
    // then the end of the edit.
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int positionOf(double value) const;
    void showValue();

    double value_;
    Range range_;
    std::function<void(double)> onChange_;
    std::function<void()> onEnd_;
    Format format_;
    bool editing_ = false;
    bool placing_ = false;
    QSlider* slider_;
    QLabel* label_;
    QLabel* valueLabel_;
};

// A small colour swatch that opens a colour panel; every colour picked there goes to
// `onChange`. It shows the colour its caller passes.
class ColorWell : public QAbstractButton {
    Q_OBJECT

public:
    ColorWell(RGBA color, std::function<void(RGBA)> onChange, bool supportsOpacity,
              QWidget* parent = nullptr);
    void setColor(RGBA color);
    RGBA color() const { return color_; }
    // The colour panel while it is open.
    QColorDialog* panel() const { return panel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPanel();

    RGBA color_;
    std::function<void(RGBA)> onChange_;
    bool supportsOpacity_;
    QPointer<QColorDialog> panel_;
};

// A grid of round colour swatches, eight to a row; the one equal to `selected` in all four
// components is ringed.
class SwatchRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int columns = 8;
    static constexpr double side = 24;
    static constexpr double gap = 6;

    SwatchRow(std::vector<RGBA> colors, std::optional<RGBA> selected,
              std::function<void(RGBA)> onPick, QWidget* parent = nullptr);
    void setColors(std::vector<RGBA> colors, std::optional<RGBA> selected);
    // Where the swatch of an index lies.
    QRectF swatchRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<RGBA> colors_;
    std::optional<RGBA> selected_;
    std::function<void(RGBA)> onPick_;
};

// The side panels' search field: a magnifying glass, the text, and a clear button while there
// is text. Return calls `onSubmit`.
class PanelSearchField : public QWidget {
    Q_OBJECT

public:
    PanelSearchField(const QString& prompt, std::function<void(const QString&)> onTextChanged,
                     std::function<void()> onSubmit, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QLineEdit* field() const { return field_; }
    QAbstractButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* field_;
    QAbstractButton* clear_;
    std::function<void(const QString&)> onTextChanged_;
};

// The system font in logical pixels with digits of one width (a face whose default digits are
// tabular), for values that change while they are read.
QFont makeFixedDigitsFont(double size, QFont::Weight weight);

}  // namespace pelmora
