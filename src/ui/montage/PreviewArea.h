#pragma once
// The centre of the montage workspace: the player's picture fitted to the project's format
// and centred on the dark stage (rounded, with a shadow), the placeholder while the timeline
// holds no clip, the handles of the selected clip and the agent's marks over the picture, the
// last failed build's message, and the transport bar under it all. Local files dropped
// anywhere on it are imported into the project.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pelmora {

class ProjectEditor;
class AgentMarksLayer;
class PlayerSurface;
class PreviewHandles;
class TransportBar;

// The placeholder of an empty montage: "Drop your footage here" and "Import videos".
class EmptyMontage : public QWidget {
    Q_OBJECT

public:
    explicit EmptyMontage(ProjectEditor& editor, QWidget* parent = nullptr);
    QAbstractButton* importButton() const { return import_; }
    // Opens the open panel for movies, pictures and sounds; the chosen files are imported.
    void importVideos();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEditor& editor_;
    QAbstractButton* import_;
};

// The picture group: everything drawn over the player, clipped to its rounded corners.
class PreviewPicture : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 6;

    PreviewPicture(ProjectEditor& editor, QWidget* parent = nullptr);
    PlayerSurface* surface() const { return surface_; }
    EmptyMontage* emptyMontage() const { return empty_; }
    PreviewHandles* handles() const { return handles_; }
    AgentMarksLayer* marks() const { return marks_; }
    QLabel* errorLabel() const { return error_; }
    void follow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeError();

    ProjectEditor& editor_;
    PlayerSurface* surface_;
    EmptyMontage* empty_;
    PreviewHandles* handles_;
    AgentMarksLayer* marks_;
    QLabel* error_;
};

class PreviewStage : public QWidget {
    Q_OBJECT

public:
    PreviewStage(ProjectEditor& editor, QWidget* parent = nullptr);
    PreviewPicture* picture() const { return picture_; }
    // The picture's place on the stage, in the stage's points (not rounded).
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    ProjectEditor& editor_;
    PreviewPicture* picture_;
};

class PreviewArea : public QWidget {
    Q_OBJECT

public:
    explicit PreviewArea(ProjectEditor& editor, QWidget* parent = nullptr);

    PreviewStage* stage() const { return stage_; }
    TransportBar* transportBar() const { return transport_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ProjectEditor& editor_;
    PreviewStage* stage_;
    TransportBar* transport_;
};

}  // namespace pelmora
