#pragma once
// The floating panel of the cut-out refinement, beside the canvas while the editor's
// `cutoutRefineID` is set: the title "Refine cutout" with the "Show the original" switch and
// "Done (Esc)", the brush's Erase and Restore modes, its size (1 to 100), "Reset changes" (the
// automatic mask again, one undo entry "Reset cutout") and the keys' hint. Everything it
// shows is the editor's `cutoutBrush`, which the canvas's keys and the overlay share.

#include <string_view>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "model/Uuid.h"

class QAbstractSlider;
class QLabel;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class IconButton;
class QuietButton;

class CutoutRefinePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 300;
    static constexpr std::string_view hint =
        "Hold Alt to switch brush while painting · [ and ] change the size";

    // A mode button of the brush: its title and symbol over a rounded box, violet when current.
    class ModeButton : public QAbstractButton {
    public:
        ModeButton(const QString& title, std::string symbol, QWidget* parent);
        void setCurrent(bool current);
        bool isCurrent() const { return current_; }
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        std::string symbol_;
        bool current_ = false;
    };

    CutoutRefinePanel(ProjectEditor& editor, const Uuid& layerID, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    const Uuid& layerID() const { return layerID_; }
    IconButton* originalButton() const { return original_; }
    IconButton* doneButton() const { return done_; }
    ModeButton* eraseButton() const { return erase_; }
    ModeButton* restoreButton() const { return restore_; }
    QAbstractSlider* sizeSlider() const;
    QLabel* sizeValue() const { return sizeValue_; }
    QuietButton* resetButton() const { return reset_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(EditorField field);
    void refresh();

    QPointer<ProjectEditor> editor_;
    Uuid layerID_;
    IconButton* original_;
    IconButton* done_;
    ModeButton* erase_;
    ModeButton* restore_;
    QWidget* slider_;
    QLabel* sizeValue_;
    QuietButton* reset_;
};

}  // namespace pelmora
