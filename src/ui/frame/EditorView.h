#pragma once
// The content of the main window while a project is open: the top bar over the view of the
// editor's current workspace (one child, made fresh at each switch, so its view state starts
// over), the full-size preview over everything while the montage asks for it, and the editor's
// two sheets: the export sheet and the page-size sheet. When the view goes (the project closed
// or replaced), the editor's montage player stops.

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "editor/EditorTools.h"
#include "model/Workspace.h"

#include <QDialog>

#include "ui/frame/ExportSheet.h"

namespace pelmora {

class AppModel;
class DesignWorkspace;
class EditorTopBar;
class ExportRun;
class ExportSheet;
class ProjectEditor;

class EditorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 52;
    // The full preview fades in and out over this time (ease in and out).
    static constexpr int fullPreviewFadeMs = 200;

    // What the frame shows for parts built elsewhere; a part without a maker is not shown
    // (the page-size sheet then says it is not available).
    struct Makers {
        std::function<QWidget*(ProjectEditor&, QWidget* parent)> montage;
        std::function<QWidget*(ProjectEditor&, QWidget* parent)> scene3D;
        std::function<QWidget*(ProjectEditor&, QWidget* parent)> fullPreview;
        std::function<QWidget*(ProjectEditor&, DocumentSheet, QWidget* parent)> documentSheet;
    };
    static void setMakers(Makers makers);
    // The makers installed now (to change one and keep the others).
    static Makers makers();

    EditorView(AppModel& app, ProjectEditor& editor, QWidget* parent = nullptr);
    ~EditorView() override;

    ProjectEditor& editor() const { return editor_; }
    EditorTopBar* topBar() const { return topBar_; }
    // The area under the bar where the current workspace shows.
    QWidget* workspaceArea() const { return area_; }
    // The current workspace's view, and the design side while it shows.
    QWidget* workspaceView() const { return workspaceView_; }
    DesignWorkspace* designWorkspace() const;
    // The full preview while it shows.
    QWidget* fullPreview() const { return fullPreview_; }

    bool showsExport() const { return exportSheet_ != nullptr; }
    // Opens or closes the export sheet.
    void setShowsExport(bool shows);
    ExportSheet* exportSheet() const { return exportSheet_; }
    QDialog* documentSheet() const { return documentSheet_; }
    ExportRun& exportRun() const { return *exportRun_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followWorkspace();
    void followFullPreview();
    void followDocumentSheet();
    // The editor's player stops; once.
    void leave();

    AppModel& app_;
    ProjectEditor& editor_;
    std::weak_ptr<const bool> editorAlive_;
    bool left_ = false;
    EditorTopBar* topBar_;
    QWidget* area_;
    QPointer<QWidget> workspaceView_;
    Workspace shownWorkspace_;
    QPointer<QWidget> fullPreview_;
    QPointer<ExportSheet> exportSheet_;
    QPointer<QDialog> documentSheet_;
    ExportRun* exportRun_;
};

}  // namespace pelmora
