#pragma once
// The montage's presentation mode: the player's picture as large as the window allows, on
// black, over a slim bar with play/pause, the playhead and total times, and Exit. While it has
// the focus it takes Space (one toggle of playback per press) and Escape (leave) itself.

#include <QWidget>

class QAbstractButton;

namespace pelmora {

class ProjectEditor;
class PlayerSurface;
class SymbolButton;

class FullPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 54;

    explicit FullPreview(ProjectEditor& editor, QWidget* parent = nullptr);

    // Shows or leaves the full preview (the editor's flag).
    void setShown(bool shown);
    PlayerSurface* surface() const { return surface_; }
    SymbolButton* playButton() const { return play_; }
    QAbstractButton* exitButton() const { return exit_; }
    QString timesText() const;
    // The picture's place, in the view's points (not rounded).
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    ProjectEditor& editor_;
    PlayerSurface* surface_;
    SymbolButton* play_;
    QAbstractButton* exit_;
};

}  // namespace pelmora
