/*
 * Lays out the 3D workspace's columns around one shared editor, paints the backings behind them
 * and turns keys into editor commands. A key meets the same table twice: the shortcut override
 * asks whether it applies, then the key press acts on it. Being shown runs the scene check and
 * then takes the keyboard focus. Once the editor is destroyed the widget is marked and hidden, and
 * showing it again no longer reads the editor.
 */
#include "ui/scene3d/Workspace3D.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/AddPanel3D.h"
#include "ui/scene3d/Inspector3D.h"
#include "ui/scene3d/Transport3D.h"
#include "ui/scene3d/Viewport3D.h"

namespace pelmora {

namespace {

// Another project opened: this view may live a turn longer, hidden, reading nothing.
void retireWorkspace3DWithEditor(QWidget* view, ProjectEditor& editor) {
    // The view is the connection's context, so the connection ends with the view. The signal comes
    // while the editor is being torn down, so the lambda touches the view alone.
    QObject::connect(&editor, &QObject::destroyed, view, [view] {
        view->setProperty("editorGone", true);
        view->hide();
    });
}

// A property that was never set reads as false, so a view counts as live until it is marked.
bool isWorkspace3DRetired(const QWidget* view) { return view->property("editorGone").toBool(); }

}  // namespace

Workspace3D::Workspace3D(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    retireWorkspace3DWithEditor(this, editor_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(gap, gap, gap, gap);
    row->setSpacing(gap);
    addPanel_ = new AddPanel3D(editor_, this);
    addPanel_->setFixedWidth(columnWidth);
    row->addWidget(addPanel_);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(gap);
    viewport_ = new Viewport3D(editor_, this);
    viewport_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    middle->addWidget(viewport_, 1);
    transport_ = new Transport3D(editor_, this);
    middle->addWidget(transport_);
    row->addLayout(middle, 1);
    // All panels are created before the loop below, because findChildren reaches only the buttons
    // that exist when it runs.
    inspector_ = new Inspector3D(editor_, this);
    inspector_->setFixedWidth(columnWidth);
    row->addWidget(inspector_);
    // Clicks on the buttons leave the keys with the workspace.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->setFocusPolicy(Qt::NoFocus);
}

void Workspace3D::checkScene() {
    const std::optional<Uuid> current = editor_.getCurrentSceneID();
    // An id that is set but finds no scene counts as stale. With no scene list, or an empty one,
    // the id is cleared.
    if (current && editor_.getCurrentScene()) return;
    const auto& scenes = editor_.getProject().scenes;
    if (scenes && !scenes->empty()) editor_.setCurrentSceneID(scenes->front().id);
    else editor_.setCurrentSceneID(std::nullopt);
}

bool Workspace3D::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                            bool act) {
    const std::optional<Uuid> selected = editor_.getSelected3D();
    if (key == Qt::Key_Space) {
        if (act) editor_.setPlaying3D(!editor_.getPlaying3D());
        return true;
    }
    // Without a selection the key falls through to the final false, which leaves it to others;
    // Space and Escape are claimed either way.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && selected) {
        if (act) deleteObject3D(editor_, *selected);
        return true;
    }
    // Ctrl+D with exactly the character "d": Shift makes it another character.
    const bool isD = key == Qt::Key_D && !modifiers.testFlag(Qt::ShiftModifier);
    if (isD && modifiers.testFlag(Qt::ControlModifier) && selected) {
        if (act) duplicateObject3D(editor_, *selected);
        return true;
    }
    (void)text;
    if (key == Qt::Key_Escape) {
        if (act) editor_.setSelected3D(std::nullopt);
        return true;
    }
    return false;
}

bool Workspace3D::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Passing false matters: accepting the override makes Qt send the key on as an ordinary
        // press, and acting here as well would run the command twice.
        if (handleKey(key->key(), key->modifiers(), key->text(), false)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void Workspace3D::keyPressEvent(QKeyEvent* event) {
    // The "down" phase only: a held key's repeats are passed on.
    if (!event->isAutoRepeat() && handleKey(event->key(), event->modifiers(), event->text(), true)) {
        event->accept();
        return;
    }
    event->ignore();
}

void Workspace3D::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The editor reference is dead once the view is retired, so this test has to come before the
    // scene check.
    if (isWorkspace3DRetired(this)) return;
    checkScene();
    setFocus(Qt::OtherFocusReason);
}

void Workspace3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::background());
    // Geometry is in this widget's coordinates, so each backing lies exactly under its child,
    // which paints itself afterwards.
    for (QWidget* column : {static_cast<QWidget*>(addPanel_), static_cast<QWidget*>(viewport_),
                            static_cast<QWidget*>(inspector_)})
        Theme::drawPanelBackground(painter, QRectF(column->geometry()), panelCorner);
    Theme::drawPanelBackground(painter, QRectF(transport_->geometry()), panelCorner);
}

}  // namespace pelmora
