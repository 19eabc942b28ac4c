/*
 * Stacks the preview's widgets and keeps them in step with the project. A settled project change
 * makes PreviewStage fit the picture's rectangle again and PreviewPicture refresh its placeholder
 * and error message; the player's error signal triggers that refresh too. Geometry flows
 * downwards: the stage places the picture, whose resize spreads its layers, scales the handles and
 * renews the rounded mask. The widgets share a plain reference to the editor, so their handlers
 * test isRetired() before using it. Files from a drop and from the open panel take the same import
 * call.
 */
#include "ui/montage/PreviewArea.h"

#include <cmath>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/SoftShadow.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/AgentMarksLayer.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/FileDrops.h"
#include "ui/montage/PlayerSurface.h"
#include "ui/montage/PreviewGeometry.h"
#include "ui/montage/PreviewHandles.h"
#include "ui/montage/TransportBar.h"

namespace pelmora {
namespace {

// The placeholder's symbol, filled with the accent gradient.
class GradientSymbol : public QWidget {
public:
    GradientSymbol(std::string symbol, double size, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), size_(size) {
        // A little wider than high, with room for wide glyphs: size 34 gives 41 by 34, both
        // rounded up.
        setFixedSize(static_cast<int>(std::ceil(size_ * 1.2)), static_cast<int>(std::ceil(size_)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto glyph = findSymbolGlyph(symbol_);
        // An unknown symbol name draws nothing, but the widget keeps its place in the layout.
        if (!glyph) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QFont font = makeSymbolFont(size_);
        const QString text = QString::fromUcs4(&*glyph, 1);
        path.addText(0, 0, font, text);
        const QRectF bounds = path.boundingRect();
        // The text was added with its baseline at the origin, so the outline is moved by the
        // centre of its real bounds. This centres the visible shape instead of the font's line
        // box.
        path.translate(QPointF(width(), height()) / 2 - bounds.center());
        // Taken from the moved path, so the colours run from the glyph's left edge to its right
        // edge and not across the widget.
        QLinearGradient gradient(path.boundingRect().topLeft(), path.boundingRect().topRight());
        gradient.setColorAt(0, Theme::cyan());
        gradient.setColorAt(0.5, Theme::blue());
        gradient.setColorAt(1, Theme::violet());
        p.fillPath(path, gradient);
    }

private:
    std::string symbol_;
    double size_;
};

}  // namespace

// --- EmptyMontage ------------------------------------------------------------------------------

EmptyMontage::EmptyMontage(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("emptyMontage");
    retireWithEditor(this, editor_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // centred vertically.
    column->addStretch(1);
    column->addWidget(new GradientSymbol("film.stack", 34, this), 0, Qt::AlignHCenter);
    column->addWidget(makeLabel("Drop your footage here", makeInterfaceFont(16, QFont::DemiBold),
                                Theme::textPrimary(), this),
                      0, Qt::AlignHCenter);
    column->addWidget(makeLabel("or describe a video in the AI bar", Theme::body(),
                                Theme::textSecondary(), this),
                      0, Qt::AlignHCenter);
    auto* button = new PrimaryButton("Import videos", this);
    button->setFocusPolicy(Qt::NoFocus);
    import_ = button;
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(button, &QAbstractButton::clicked, this, &EmptyMontage::importVideos);
}

void EmptyMontage::importVideos() {
    OpenPanelRequest request;
    request.multiple = true;
    request.filters = {
        "Movies (*.mp4 *.mov *.m4v *.mkv *.webm *.avi)",
        "Pictures (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff)",
        "Sounds (*.mp3 *.m4a *.wav *.aac *.aif *.aiff *.flac *.ogg)",
    };
    Desktop::chooseFiles(window(), request,
                         [this, guard = QPointer<EmptyMontage>(this)](
                             std::vector<std::filesystem::path> files) {
                             // The answer can come after the placeholder was destroyed, so the
                             // guard is tested first: the other test and the captured this both
                             // need a living object. An empty list means nothing was chosen.
                             if (!guard || isRetired(guard) || files.empty()) return;
                             importDroppedFilesLater(this, editor_, std::move(files));
                         });
}

// Paints no background, so the player's black surface beneath shows around the text and the
// button.
void EmptyMontage::paintEvent(QPaintEvent*) {}

// --- PreviewPicture ----------------------------------------------------------------------------

PreviewPicture::PreviewPicture(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("previewPicture");
    retireWithEditor(this, editor_);
    // Siblings created later lie above earlier ones in Qt, so this order is the stacking: player,
    // placeholder, handles, marks, then the error label. Reordering these lines changes what
    // covers what and which layer gets the mouse first.
    surface_ = new PlayerSurface(editor_.getPlayer(), this);
    empty_ = new EmptyMontage(editor_, this);
    handles_ = new PreviewHandles(editor_, this);
    marks_ = new AgentMarksLayer(editor_, this);
    error_ = new QLabel(this);
    error_->setObjectName("previewError");
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setFont(Theme::caption());
    // The message lies over the handles and must not take their clicks.
    error_->setAttribute(Qt::WA_TransparentForMouseEvents);
    error_->setStyleSheet(
        "QLabel { color: white; background: rgba(217, 61, 61, 0.88); border-radius: 8px;"
        " padding: 4px 10px; }");
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project) follow();
    });
    connect(&editor_.getPlayer(), &MontagePlayer::lastErrorChanged, this, [this] { follow(); });
    // Sets the first state, since the signals only report later changes.
    follow();
}

void PreviewPicture::follow() {
    if (isRetired(this)) return;
    empty_->setVisible(editor_.getProject().timeline.isEmpty());
    const std::optional<std::string>& failure = editor_.getPlayer().lastError();
    error_->setVisible(failure.has_value());
    if (failure) {
        error_->setText(QString::fromStdString(*failure));
        // The new text changes the label's size hint, so it is placed again even though the
        // picture kept its size.
        placeError();
        error_->raise();
    }
}

void PreviewPicture::placeError() {
    // Leaves 12 points on either side. In a picture of 400 by 300 the room is 376, and a message
    // of 200 by 40 lands at x 100, y 248, which is 12 above the bottom.
    const int room = std::max(width() - 24, 0);
    error_->setMaximumWidth(room);
    const QSize hint = error_->sizeHint().boundedTo(QSize(room, height()));
    // Held at 0 so that in a very low picture the message starts at the top edge instead of above
    // it.
    error_->setGeometry((width() - hint.width()) / 2, std::max(height() - hint.height() - 12, 0),
                        hint.width(), hint.height());
}

void PreviewPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isRetired(this)) return;
    const QRect all = rect();
    for (QWidget* layer : {static_cast<QWidget*>(surface_), static_cast<QWidget*>(empty_),
                           static_cast<QWidget*>(handles_), static_cast<QWidget*>(marks_)}) {
        // Each layer covers the whole picture, so they share one origin and a point means the same
        // place in all of them.
        layer->setGeometry(all);
    }
    handles_->setScale(
        PreviewGeometry::handleScale(width(), editor_.getProject().format.size));
    placeError();
    if (!all.isEmpty()) {
        // The mask clips the child layers too, which a rounded background alone would not do. It
        // is built from the current size and so has to be renewed on each resize; an empty size
        // keeps the former mask.
        setMask(QRegion(makeSquircle(QRectF(all), cornerRadius).toFillPolygon().toPolygon()));
    }
}

// --- PreviewStage ------------------------------------------------------------------------------

PreviewStage::PreviewStage(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("previewStage");
    retireWithEditor(this, editor_);
    picture_ = new PreviewPicture(editor_, this);
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        // A project change may bring a new format, and with it another picture shape.
        if (field == EditorField::project) place();
    });
}

// Centring splits the spare room equally, so the inset taken off in fitPicture() ends up half on
// each side.
QRectF PreviewStage::pictureRect() const {
    if (isRetired(this)) return {};
    const QSizeF picture = PreviewGeometry::fitPicture(QSizeF(size()), editor_.getProject().format.size,
                                                       PreviewGeometry::previewInset);
    return {(width() - picture.width()) / 2, (height() - picture.height()) / 2, picture.width(),
            picture.height()};
}

void PreviewStage::place() {
    if (isRetired(this)) return;
    const QRectF exact = pictureRect();
    // Position and size are rounded separately, so the size does not depend on where the picture
    // sits: a left of 10.6 and a width of 300.4 become 11 and 300.
    const QRect placed(static_cast<int>(std::round(exact.left())),
                       static_cast<int>(std::round(exact.top())),
                       static_cast<int>(std::round(exact.width())),
                       static_cast<int>(std::round(exact.height())));
    // Compared before the geometry is set, as afterwards the two would agree. A changed size
    // reaches the handles through the picture's own resizeEvent(), which Qt does not send for an
    // equal size.
    const bool same = picture_->geometry() == placed;
    picture_->setGeometry(placed);
    picture_->setVisible(!placed.isEmpty());
    if (same) {
        // A new format of the same picture size still changes the handles' scale.
        picture_->handles()->setScale(
            PreviewGeometry::handleScale(placed.width(), editor_.getProject().format.size));
    }
    // The shadow around the picture is painted by the stage, so it has to be redrawn when the
    // picture moves.
    update();
}

void PreviewStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PreviewStage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::stage());
    const QRectF picture = picture_->geometry();
    if (picture.isEmpty()) return;
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is built at the origin from the size alone and then moved into place; the key
    // below likewise names the size and not the position.
    QPainterPath shape = makeSquircle(QRectF(QPointF(0, 0), picture.size()), PreviewPicture::cornerRadius);
    shape.translate(picture.topLeft());
    drawSoftShadow(p,
                   QString("previewPicture:%1x%2").arg(picture.width()).arg(picture.height()),
                   shape, QColor(0, 0, 0, 128), 20);
}

// --- PreviewArea -------------------------------------------------------------------------------

PreviewArea::PreviewArea(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("previewArea");
    retireWithEditor(this, editor_);
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stage_ = new PreviewStage(editor_, this);
    transport_ = new TransportBar(editor_, this);
    // The stretch gives the stage all the extra height, while the transport bar keeps its own.
    column->addWidget(stage_, 1);
    column->addWidget(transport_);
}

void PreviewArea::dragEnterEvent(QDragEnterEvent* event) {
    // A drag without local files is refused here, so it can still be offered to a parent widget.
    if (localDroppedFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// Qt asks again as the pointer moves, so the same test has to give the same answer as on entry.
void PreviewArea::dragMoveEvent(QDragMoveEvent* event) {
    if (localDroppedFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PreviewArea::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> files = localDroppedFiles(event->mimeData());
    // The editor is needed from here on, so a retired area refuses the drop even when it holds
    // files.
    if (files.empty() || isRetired(this)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importDroppedFilesLater(this, editor_, std::move(files));
}

}  // namespace pelmora
