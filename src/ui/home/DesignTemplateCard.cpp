/*
 * Shows one design template as a painted preview over its name and opens a new project from it on
 * a click. Each showing of the card starts a render on the thread pool, and the result is posted
 * back to the application's thread, where the card stores and repaints it. Preview and project lay
 * the template out at the same page size and fit the text in the same way, so the picture matches
 * the page that opens.
 */
#include "ui/home/DesignTemplateCard.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "model/CanvasFormat.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "render/RenderScope.h"
#include "render/TextLayout.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

constexpr Size designCardPageSize{1080, 1350};

}  // namespace

DesignTemplateCard::DesignTemplateCard(AppModel& app, DesignTemplate entry, QWidget* parent)
    : QWidget(parent), app_(app), entry_(std::move(entry)) {
    setObjectName(QString::fromStdString("designTemplateCard." + entry_.id));
    setAccessibleName(QString::fromStdString(entry_.name));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    // The plate is painted, not a child widget, so the top margin has to keep its height free,
    // plus a gap of 6 above the name.
    column->setContentsMargins(0, plateHeight + 6, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeLabel(QString::fromStdString(entry_.name),
                                makeInterfaceFont(13, QFont::Medium), Theme::textPrimary(), this));
}

// Runs on a pool thread, so it has to work from the entry alone and touch no widget. A template
// without a layout or a failed render gives nullopt.
std::optional<QImage> DesignTemplateCard::renderPreview(const DesignTemplate& entry) {
    if (!entry.layout) return std::nullopt;
    const Design page = entry.layout(designCardPageSize).fitTextFrames(QtTextMeasurer());
    std::optional<QImage> picture = RenderScope::renderDesign(page, RenderScope{}, previewSide);
    if (!picture || picture->isNull()) return std::nullopt;
    return picture;
}

Project DesignTemplateCard::makeProject(const DesignTemplate& entry) {
    const CanvasFormat post{"post", "Instagram post", designCardPageSize, "square.grid.3x3", false};
    Project project = Project::create(post, entry.name);
    project.workspace = Workspace::design;
    if (entry.layout && !project.designs.empty()) {
        Design page = entry.layout(designCardPageSize).fitTextFrames(QtTextMeasurer());
        // The page takes over the id of the blank design it replaces, which must be read before
        // set() overwrites that design.
        page.id = project.designs.front().id;
        project.designs.set(0, std::move(page));
    }
    return project;
}

void DesignTemplateCard::openTemplate() {
    // Made anew for each click, then saved and opened as the same object, so the stored project
    // and the editor start out equal.
    const Project project = makeProject(entry_);
    app_.getProjects().save(project);
    app_.openEditor(project);
}

void DesignTemplateCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startRender();
}

void DesignTemplateCard::startRender() {
    // Numbers the renders so that late results can be told apart: if the card is shown twice,
    // round 1 finds started_ at 2 and is dropped, even when it finishes last.
    ++started_;
    QPointer<DesignTemplateCard> self(this);
    const std::uint64_t round = started_;
    // The job copies the entry and merely carries the pointer along; the card itself is not
    // touched until the code is back on its thread.
    auto job = [self, round, entry = entry_]() {
        std::optional<QImage> picture = renderPreview(entry);
        // Posted to the application object because the card may be destroyed while the job runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, round, picture = std::move(picture)]() mutable {
                // The card may be gone, or a newer render under way: its result wins.
                if (!self || self->started_ != round) return;
                // A failed render keeps the earlier picture, yet rendered() is still emitted, so
                // that signal alone doesn't promise an image.
                if (picture) self->image_ = std::move(picture);
                self->update();
                emit self->rendered();
            },
            Qt::QueuedConnection);
    };
    // Utility work: below the interactive work of the pool.
    QThreadPool::globalInstance()->start(std::move(job), -2);
}

void DesignTemplateCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF plate(0, 0, width(), plateHeight);
    p.fillPath(makeSquircle(plate, plateRadius), withAlpha(Theme::panelRaised(), 0.7));
    if (!image_ || image_->isNull()) return;
    const QRectF room = plate.adjusted(imagePadding, imagePadding, -imagePadding, -imagePadding);
    // Scales to fit the room inside the padding: a 1080 × 1350 page in a room of 100 × 100 becomes
    // 80 × 100.
    const QSizeF size = QSizeF(image_->size()).scaled(room.size(), Qt::KeepAspectRatio);
    const QRectF target(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2,
                        size.width(), size.height());
    p.drawImage(target, *image_);
}

void DesignTemplateCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release goes to the widget that was pressed, wherever the pointer is by then, so
    // dragging off the card cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openTemplate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace pelmora
