/*
 * Keeps the visible screens in step with the application model. Each model signal leads to a
 * follow method that compares the model with what is shown and returns if nothing differs.
 * Otherwise it photographs the present look into a cover, swaps the widgets beneath it and
 * restores the stacking order, while the cover fades out by itself. The picture must be taken
 * before the swap, or it would already show the new screen.
 */
#include "ui/shell/RootView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Motion.h"
#include "ui/kit/Theme.h"
#include "ui/shell/SheetHost.h"
#include "ui/shell/ToastOverlay.h"

namespace pelmora {
namespace {

// A still picture of what lay below, fading out.
class SnapshotCover : public QWidget {
public:
    SnapshotCover(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        // Clicks pass through to the new screen at once, even while the old picture is still
        // fading.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

}  // namespace

RootView::RootView(AppModel& app, Screens screens, QWidget* parent)
    : QWidget(parent), app_(app), screens_(std::move(screens)) {
    // Promises Qt that every exposed pixel gets painted, which paintEvent keeps by filling the
    // whole exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    toasts_ = new ToastOverlay(app_, this);
    // Each maker answers with empty content when there is no screen for the sheet or no request.
    // The inner function reads the request from the model when the content is built, not when it
    // is offered.
    sheets_ = new SheetHost(
        app_, this,
        [this]() -> SheetHost::Content {
            if (!screens_.transcriptSheet || !app_.getTranscriptRequest()) return {};
            return [this](QWidget* parent) {
                return screens_.transcriptSheet(app_, *app_.getTranscriptRequest(), parent);
            };
        },
        [this]() -> SheetHost::Content {
            if (!screens_.carouselSheet || !app_.getCarouselRequest()) return {};
            return [this](QWidget* parent) {
                return screens_.carouselSheet(app_, *app_.getCarouselRequest(), parent);
            };
        });
    connect(&app_, &AppModel::editorChanged, this, &RootView::followEditor);
    connect(&app_, &AppModel::showsCreateChanged, this, &RootView::followCreate);
    // Signals report only later changes, so the present state is picked up by hand. The toasts
    // must exist by now, because stackLayers raises them without a test.
    followEditor();
    followCreate();
}

RootView::~RootView() = default;

void RootView::followEditor() {
    ProjectEditor* editor = app_.getEditor();
    const std::optional<Uuid> project =
        editor ? std::optional<Uuid>(editor->getProject().id) : std::nullopt;
    // The project's id is compared as well as the editor's address, since one address can stand
    // for another project later. The stored editor pointer is only compared, never followed.
    const bool same = contentView_ && editor == shownEditor_ && project == shownProject_;
    if (same) return;
    const bool animate = contentView_ != nullptr && isVisible();
    if (animate) coverWithSnapshot(contentFadeMs, false);
    // Deletion waits for the event loop, so a view whose own action led here is not destroyed
    // while its code still runs.
    if (contentView_) contentView_->deleteLater();
    contentView_ = nullptr;
    shownEditor_ = editor;
    shownProject_ = project;
    if (editor) {
        content_ = Content::editor;
        if (screens_.editor) contentView_ = screens_.editor(app_, *editor, this);
    } else {
        content_ = Content::home;
        if (screens_.home) contentView_ = screens_.home(app_, this);
    }
    if (contentView_) {
        contentView_->setGeometry(rect());
        contentView_->show();
    }
    stackLayers();
}

void RootView::followCreate() {
    const bool shows = app_.getShowsCreate();
    // A repeated signal changes nothing. Past this test, a false value means there is an overlay,
    // so the closing branch can use it directly.
    if (shows == (createOverlay_ != nullptr)) return;
    if (isVisible()) coverWithSnapshot(createFadeMs, true);
    if (shows) {
        if (screens_.create) createOverlay_ = screens_.create(app_, this);
        if (createOverlay_) {
            createOverlay_->setGeometry(rect());
            createOverlay_->show();
        }
    } else {
        createOverlay_->deleteLater();
        createOverlay_ = nullptr;
    }
    stackLayers();
}

void RootView::coverWithSnapshot(int ms, bool easeOut) {
    if (Motion::isInstant() || width() <= 0 || height() <= 0) return;
    const double ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Theme::background());
    // Drawn from bottom to top, with a cover still fading included at its present opacity, so an
    // interrupted fade continues from what is on screen. Toasts are left out because they stay
    // live above the cover.
    for (QWidget* layer : {contentView_.data(), createOverlay_.data(), cover_.data()})
        if (layer && layer->isVisible()) layer->render(&picture, layer->pos(), QRegion(), QWidget::DrawChildren);
    if (cover_) cover_->deleteLater();
    auto* cover = new SnapshotCover(std::move(picture), this);
    cover->setGeometry(rect());
    cover->show();
    cover_ = cover;
    stackLayers();
    // A newer cover may delete this one before its fade ends, so both callbacks check that it
    // still exists.
    QPointer<SnapshotCover> alive(cover);
    Motion::animate(
        cover, "fade", std::chrono::milliseconds(ms),
        easeOut ? Motion::Curve::easeOut : Motion::Curve::easeInOut,
        [alive](double t) {
            // Opacity runs against progress: at t = 0.25 the old look is still 0.75 opaque.
            if (alive) alive->setOpacity(1 - t);
        },
        [alive] {
            if (alive) alive->deleteLater();
        });
}

// Each raise puts a widget on top of its siblings, so the order of calls is the order from bottom
// to top: overlay, cover, toasts.
void RootView::stackLayers() {
    if (createOverlay_) createOverlay_->raise();
    if (cover_) cover_->raise();
    toasts_->raise();
}

void RootView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), Theme::background());
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages these layers, so each is sized by hand. A cover's picture is drawn from
    // the top-left at its own size and does not stretch with the window.
    for (QWidget* layer : {contentView_.data(), createOverlay_.data(), cover_.data(),
                           static_cast<QWidget*>(toasts_)})
        if (layer) layer->setGeometry(rect());
}

}  // namespace pelmora
