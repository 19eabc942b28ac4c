/*
 * Lays out the bar and the workspace area, and keeps both in step with the project editor. Control
 * runs one way: the switch buttons only set the editor's workspace, the editor answers with its
 * changed signal, and follow() then reads the state back and shows, makes or drops views. The
 * design workspace lives as long as this view, while the montage workspace and the full preview
 * exist only while they are needed, so their pointers may be null.
 */
#include "ui/montage/EditorView.h"

#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/ui/Motion.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/montage/FullPreview.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/shell/ChromeButton.h"
#include "ui/shell/Theme.h"

namespace pelmora {
namespace {

// The workspace's stage: the backdrop the design canvas and the montage preview stand on.
class Stage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::stage());
    }
};

}  // namespace

EditorView::EditorView(AppModel& app, ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), app_(app), editor_(editor) {
    setObjectName("editor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    home_ = new ChromeButton("Home", "chevron.left", ChromeButton::Kind::quiet, bar);
    home_->setToolTip("Save and go back to the home screen");
    connect(home_, &QAbstractButton::clicked, this, [this] { app_.closeEditor(); });
    row->addWidget(home_);
    name_ = new QLabel(bar);
    name_->setFont(Theme::bodyMedium());
    QPalette palette = name_->palette();
    palette.setColor(QPalette::WindowText, Theme::textPrimary());
    name_->setPalette(palette);
    row->addWidget(name_);
    row->addStretch();
    design_ = new ChromeButton("Design", "paintbrush", ChromeButton::Kind::quiet, bar);
    montage_ = new ChromeButton("Montage", "film", ChromeButton::Kind::quiet, bar);
    // A button group is exclusive by default, so checking one side unchecks the other.
    auto* group = new QButtonGroup(this);
    for (QAbstractButton* button : {design_, montage_}) {
        button->setCheckable(true);
        group->addButton(button);
        row->addWidget(button);
    }
    connect(design_, &QAbstractButton::clicked, this,
            [this] { editor_.setWorkspace(Workspace::design); });
    connect(montage_, &QAbstractButton::clicked, this,
            [this] { editor_.setWorkspace(Workspace::montage); });
    // This stretch and the one after the name share the free width, which puts the switch between
    // them.
    row->addStretch();
    // Balances the Home side so the switch stays centred.
    row->addSpacing(home_->sizeHint().width());
    layout->addWidget(bar);

    area_ = new Stage(this);
    layout->addWidget(area_, 1);
    auto* areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    designWorkspace_ = new DesignWorkspace(editor_, area_);
    areaLayout->addWidget(designWorkspace_);

    // Other fields are ignored here, so a moving playhead, for instance, costs this view nothing.
    connect(&editor_, &ProjectEditor::changed, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::workspace) follow();
        if (field == EditorField::showsFullPreview) followFullPreview();
    });
    // Brings the view to the editor's present state, which may already be the montage. It must
    // come after the design workspace and the area's layout are made, as it uses both.
    follow();
}

void EditorView::follow() {
    name_->setText(QString::fromStdString(editor_.getProject().name));
    // The checked button of an exclusive group ignores setChecked(false), so on a change to the
    // montage it is the setChecked(true) on the other button that moves the mark.
    design_->setChecked(editor_.getWorkspace() == Workspace::design);
    designWorkspace_->setVisible(editor_.getWorkspace() == Workspace::design);
    const bool montage = editor_.getWorkspace() == Workspace::montage;
    montage_->setChecked(montage);
    // The montage workspace starts afresh each time it opens (its timeline height too).
    if (montage && !montageWorkspace_) {
        montageWorkspace_ = new MontageWorkspace(editor_, area_);
        area_->layout()->addWidget(montageWorkspace_);
        // A child made after its parent was shown stays hidden until it is told to show.
        montageWorkspace_->show();
    } else if (!montage && montageWorkspace_) {
        montageWorkspace_->hide();
        // Deletion waits for the event loop, so a handler of the workspace that is still running
        // can return. The pointer is cleared at once, so the next opening makes a new one.
        montageWorkspace_->deleteLater();
        montageWorkspace_ = nullptr;
    }
    // Runs last, since it may give the focus to the montage workspace set or cleared above.
    followFullPreview();
}

void EditorView::followFullPreview() {
    // Shown over everything while the montage shows; leaving the montage hides it and keeps
    // the editor's flag.
    const bool shown =
        editor_.getWorkspace() == Workspace::montage && editor_.getShowsFullPreview();
    if (shown && !fullPreview_) {
        // The parent is this view and not the area, so the preview covers the bar too. No layout
        // holds it, so its geometry is set here and again in resizeEvent.
        fullPreview_ = new FullPreview(editor_, this);
        fullPreview_->setGeometry(rect());
        auto* fade = new QGraphicsOpacityEffect(fullPreview_);
        // Starts transparent before show(), so the preview does not flash at full strength ahead
        // of the fade.
        fade->setOpacity(0);
        fullPreview_->setGraphicsEffect(fade);
        fullPreview_->show();
        fullPreview_->raise();
        Motion::animate(
            fullPreview_, "fade", std::chrono::milliseconds(200), Motion::Curve::easeInOut,
            [fade](double t) { fade->setOpacity(t); },
            [preview = fullPreview_] { preview->setGraphicsEffect(nullptr); });
    } else if (!shown && fullPreview_) {
        fullPreview_->hide();
        fullPreview_->deleteLater();
        fullPreview_ = nullptr;
        // Null when the preview closes because the montage was left; then there is nothing to
        // focus.
        if (montageWorkspace_) montageWorkspace_->setFocus(Qt::OtherFocusReason);
    }
}

void EditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fullPreview_) fullPreview_->setGeometry(rect());
}

void EditorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::background());
    const QRectF bar(0, 0, width(), barHeight);
    Theme::drawEdgeLine(p, bar, Theme::Edge::bottom);
}

}  // namespace pelmora
