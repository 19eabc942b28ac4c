#include "ui/frame/EditorView.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Motion.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/frame/EditorTopBar.h"
#include "ui/frame/ExportRun.h"
#include "ui/frame/ExportSheet.h"
#include "ui/kit/Theme.h"
#include "ui/shell/UnbuiltViews.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

EditorView::Makers& installedMakers() {
    static EditorView::Makers makers;
    return makers;
}

// The stage a workspace without a view of its own shows.
class Stage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::stage());
    }
};


// The full preview fades out over the fade time, then goes. It is gone for the user at once
// (no clicks, no keys: the focus goes back to `focusTo`), and fades from where the fade in
// left it.
void fadeOut(QWidget* leaving, QWidget* focusTo, int durationMs) {
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving->setObjectName("fullPreviewLeaving");
    if (leaving->hasFocus() || leaving->isAncestorOf(QApplication::focusWidget())) {
        focusTo->setFocus(Qt::OtherFocusReason);
    }
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(leaving->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(leaving);
        leaving->setGraphicsEffect(fade);
    }
    Motion::stop(leaving, "fade");
    const double from = fade->opacity();
    QPointer<QGraphicsOpacityEffect> alive(fade);
    QPointer<QWidget> widget(leaving);
    Motion::animate(
        leaving, "fade", std::chrono::milliseconds(durationMs), Motion::Curve::easeInOut,
        [alive, from](double t) {
            if (alive) alive->setOpacity(from * (1 - t));
        },
        [widget] {
            if (!widget) return;
            widget->hide();
            widget->deleteLater();
        });
}

}  // namespace

void EditorView::setMakers(Makers makers) { installedMakers() = std::move(makers); }

EditorView::Makers EditorView::makers() { return installedMakers(); }

EditorView::EditorView(AppModel& app, ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), app_(app), editor_(editor), editorAlive_(editor.watchAlive()),
      shownWorkspace_(editor.getWorkspace()) {
    setObjectName("editor");
    exportRun_ = new ExportRun(app_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    topBar_ = new EditorTopBar(app_, editor_, *exportRun_, [this] { setShowsExport(true); }, this);
    layout->addWidget(topBar_);
    area_ = new Stage(this);
    auto* areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area_, 1);

    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::workspace) {
            followWorkspace();
            followFullPreview();
        } else if (field == EditorField::showsFullPreview) {
            followFullPreview();
        } else if (field == EditorField::documentSheet) {
            followDocumentSheet();
        }
    });
    // The editor leaves the window before it is released: its player stops then.
    connect(&app_, &AppModel::editorChanged, this, [this] {
        if (app_.getEditor() != &editor_) leave();
    });
    // A project stored in a workspace that cannot be shown opens in the montage.
    if (UnbuiltViews::viewOf(editor_.getWorkspace())) editor_.setWorkspace(Workspace::montage);
    shownWorkspace_ = editor_.getWorkspace();
    followWorkspace();
    followFullPreview();
    followDocumentSheet();
}

EditorView::~EditorView() {
    leave();
    if (exportSheet_) delete exportSheet_.data();
    if (documentSheet_) delete documentSheet_.data();
}

void EditorView::leave() {
    if (left_) return;
    left_ = true;
    if (editorAlive_.expired()) return;
    // Playback stops whether or not the montage was ever shown.
    MontagePlayer& player = editor_.getPlayer();
    player.pause();
    player.stop();
}

DesignWorkspace* EditorView::designWorkspace() const {
    return qobject_cast<DesignWorkspace*>(workspaceView_.data());
}

void EditorView::followWorkspace() {
    const Workspace workspace = editor_.getWorkspace();
    if (workspaceView_ && workspace == shownWorkspace_) return;
    // Asked for from elsewhere (the agent): the montage stands in.
    if (UnbuiltViews::viewOf(workspace)) {
        editor_.setWorkspace(Workspace::montage);
        return;
    }
    // One child at a time: the one before goes with all its view state.
    if (workspaceView_) {
        workspaceView_->hide();
        workspaceView_->deleteLater();
    }
    shownWorkspace_ = workspace;
    const Makers& makers = installedMakers();
    QWidget* view = nullptr;
    switch (workspace) {
        case Workspace::design:
            view = new DesignWorkspace(editor_, area_);
            break;
        case Workspace::montage:
            if (makers.montage) view = makers.montage(editor_, area_);
            break;
        case Workspace::scene3D:
            if (makers.scene3D) view = makers.scene3D(editor_, area_);
            break;
    }
    if (!view) view = new Stage(area_);
    view->setObjectName(QString::fromUtf8(getRawValue(workspace).data()));
    area_->layout()->addWidget(view);
    view->show();
    workspaceView_ = view;
}

void EditorView::followFullPreview() {
    // Only the montage has the full preview, whatever the flag holds elsewhere.
    const bool shows = editor_.getWorkspace() == Workspace::montage && editor_.getShowsFullPreview() &&
                       installedMakers().fullPreview;
    if (shows == (fullPreview_ != nullptr)) return;
    if (shows) {
        QWidget* preview = installedMakers().fullPreview(editor_, this);
        preview->setGeometry(rect());
        preview->raise();
        preview->show();
        fullPreview_ = preview;
        auto* fade = new QGraphicsOpacityEffect(preview);
        fade->setOpacity(0);
        preview->setGraphicsEffect(fade);
        QPointer<QGraphicsOpacityEffect> alive(fade);
        QPointer<QWidget> shown(preview);
        Motion::animate(
            preview, "fade", std::chrono::milliseconds(fullPreviewFadeMs), Motion::Curve::easeInOut,
            [alive](double t) {
                if (alive) alive->setOpacity(t);
            },
            [this, shown, alive] {
                // Once in, the preview is drawn without the effect: the player's picture paints
                // over what lies under it, which the see-through steps left half-blended with
                // the editor; nothing repaints it while paused.
                if (!shown || shown.data() != fullPreview_.data() || !alive) return;
                shown->setGraphicsEffect(nullptr);
                shown->update();
                for (QWidget* child : shown->findChildren<QWidget*>()) child->update();
            });
    } else {
        fadeOut(fullPreview_, workspaceView_ ? workspaceView_.data() : static_cast<QWidget*>(this),
                fullPreviewFadeMs);
        fullPreview_ = nullptr;
    }
}


void EditorView::followDocumentSheet() {
    const std::optional<DocumentSheet> kind = editor_.getDocumentSheet();
    if (kind.has_value() == (documentSheet_ != nullptr)) return;
    if (!kind) {
        documentSheet_->reject();
        return;
    }
    const auto& maker = installedMakers().documentSheet;
    if (!maker) {
        editor_.setDocumentSheet(std::nullopt);
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setObjectName("documentSheet");
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(maker(editor_, *kind, dialog));
    // Closing the sheet, by itself or by the user, clears the request and nothing else.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (documentSheet_ == dialog) documentSheet_ = nullptr;
        dialog->deleteLater();
        if (!editorAlive_.expired()) editor_.setDocumentSheet(std::nullopt);
    });
    documentSheet_ = dialog;
    dialog->open();
}

void EditorView::setShowsExport(bool shows) {
    if (shows == showsExport()) return;
    if (!shows) {
        exportSheet_->reject();
        return;
    }
    auto* sheet = new ExportSheet(editor_, *exportRun_, this);
    exportSheet_ = sheet;
    // Closing it, by itself or by the user, runs nothing more; the export goes on.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (exportSheet_ == sheet) exportSheet_ = nullptr;
        sheet->deleteLater();
    });
    sheet->open();
}

void EditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fullPreview_) fullPreview_->setGeometry(rect());
}

void EditorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::background());
}

}  // namespace pelmora
