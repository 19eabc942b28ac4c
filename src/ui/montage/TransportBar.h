#pragma once
// The row of controls under the montage preview: the playhead time, Start, Previous frame,
// Play, Next frame and End, the agent-marks controls, the aspect-ratio menu and the button
// that opens the full-screen preview. It keeps no state: every control acts at once on the
// editor or its player. A narrow bar first shortens the aspect label, then drops Start and End.

#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "model/CanvasFormat.h"

class QAction;
class QMenu;

namespace pelmora {

class ProjectEditor;
class MarksControls;

// A plain symbol button of the montage's bars: it never takes the keyboard focus, so the
// workspace keeps its keys after a click.
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(std::string symbol, QSize frame, double symbolSize, const QString& help,
                 QWidget* parent = nullptr);
    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    void setTint(QColor colour);
    // A rounded tile behind the symbol (corner radius 6); transparent for none.
    void setBackdrop(QColor colour);
    QSize sizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
    QSize frame_;
    double symbolSize_;
    QColor tint_;
    QColor backdrop_ = Qt::transparent;
    bool hovered_ = false;
};

// The playhead and the timeline's length, "0:04.15 / 0:12.00".
class PlayheadLabel : public QWidget {
    Q_OBJECT

public:
    explicit PlayheadLabel(ProjectEditor& editor, QWidget* parent = nullptr);
    QString playheadText() const;
    QString lengthText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEditor& editor_;
};

// The aspect-ratio menu's button: the format's ratio (and size in the long form) and a chevron.
class AspectMenuButton : public QAbstractButton {
    Q_OBJECT

public:
    AspectMenuButton(ProjectEditor& editor, QWidget* parent = nullptr);
    // "9:16 · 1080×1920" (long) or "9:16".
    static QString makeLabel(const CanvasFormat& format, bool longForm);
    void setLongForm(bool longForm);
    bool isLongForm() const { return long_; }
    QString labelText() const;
    QSize sizeHintFor(bool longForm) const;
    QSize sizeHint() const override { return sizeHintFor(long_); }
    QMenu* menu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEditor& editor_;
    QMenu* menu_;
    bool long_ = true;
};

class TransportBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 44;
    static constexpr int padding = 16;
    static constexpr int spacing = 14;

    explicit TransportBar(ProjectEditor& editor, QWidget* parent = nullptr);

    // Play or pause as the user asks (the play buttons, the space key). The first start of a
    // run on a computer without any sound output says once that the video plays without sound.
    static void togglePlayback(ProjectEditor& editor);
    static constexpr std::string_view noSoundOutputMessage =
        "There is no sound output on this computer: the video plays without sound.";
    // Forgets that the note was shown (tests).
    static void resetSoundNote();

    // The formats the aspect-ratio menu offers, in order: the catalogue's video formats and
    // the four design formats it also holds.
    static std::vector<CanvasFormat> makeMenuFormats();
    // The four design formats the menu keeps beside the video ones.
    static const std::vector<CanvasFormat>& designFormats();

    PlayheadLabel* playheadLabel() const { return label_; }
    SymbolButton* startButton() const { return start_; }
    SymbolButton* previousButton() const { return previous_; }
    SymbolButton* playButton() const { return play_; }
    SymbolButton* nextButton() const { return next_; }
    SymbolButton* endButton() const { return end_; }
    MarksControls* marksControls() const { return marks_; }
    AspectMenuButton* aspectButton() const { return aspect_; }
    SymbolButton* fullScreenButton() const { return full_; }
    QAction* fullScreenAction() const { return fullAction_; }
    // Which of the three rows shows: 1 (Start, End, long label), 2 (short label), 3 (no
    // Start or End).
    int variant() const { return variant_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void chooseVariant();
    int rowWidth(int variant) const;

    ProjectEditor& editor_;
    PlayheadLabel* label_;
    SymbolButton* start_;
    SymbolButton* previous_;
    SymbolButton* play_;
    SymbolButton* next_;
    SymbolButton* end_;
    MarksControls* marks_;
    AspectMenuButton* aspect_;
    SymbolButton* full_;
    QAction* fullAction_;
    int variant_ = 1;
};

}  // namespace pelmora
