/*
 * Shows the player's picture large over a bar the view paints itself, with child widgets for the
 * picture, play/pause and Exit. Input changes only the editor: setShown writes its flag, and
 * whoever owns this view reacts by hiding it. The editor's settled signal comes back through
 * follow(), which updates the symbol, the picture's place and the bar. The editor is held by
 * reference, so the methods that run on events check isRetired before they read it.
 */
#include "ui/montage/FullPreview.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/montage/PlayerSurface.h"
#include "ui/montage/PreviewGeometry.h"
#include "ui/montage/TransportBar.h"

namespace pelmora {
namespace {

constexpr int sidePadding = 20;
constexpr int gap = 16;

// "Exit" beside its symbol, white on the bar.
class ExitButton : public QAbstractButton {
public:
    // Takes no focus, so after a click Space and Escape still reach the preview. The size is fixed
    // last, because sizeHint measures the text in the font set above it.
    explicit ExitButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setText("Exit");
        setAccessibleName("Exit");
        setFont(makeInterfaceFont(12, QFont::DemiBold));
        setFixedSize(sizeHint());
    }
    // The symbol's 12, a gap of 5 and the text, rounded up, plus 2 spare: text 24.3 wide gives 42
    // + 2 = 44. The paint below starts the text at the same 17.
    QSize sizeHint() const override {
        const double text = QFontMetricsF(font()).horizontalAdvance(text_());
        return {static_cast<int>(std::ceil(12 + 5 + text)) + 2, 30};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = isDown() ? whiteAt(0.6) : QColor(Qt::white);
        drawSymbol(p, "arrow.down.right.and.arrow.up.left", QRectF(0, (height() - 12) / 2.0, 12, 12),
                   colour);
        p.setFont(font());
        p.setPen(colour);
        p.drawText(QRectF(17, 0, width() - 17, height()), Qt::AlignLeft | Qt::AlignVCenter, text_());
    }

private:
    QString text_() const { return text(); }
};

}  // namespace

FullPreview::FullPreview(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("fullPreview");
    // Hides and marks this view when the editor ends, after which the reference must not be used.
    retireWithEditor(this, editor_);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    surface_ = new PlayerSurface(editor_.getPlayer(), this);
    play_ = new SymbolButton("play.fill", QSize(36, 30), 18, "Play (space)", this);
    play_->setTint(Qt::white);
    exit_ = new ExitButton(this);
    connect(play_, &QAbstractButton::clicked, this, [this] { TransportBar::togglePlayback(editor_); });
    connect(exit_, &QAbstractButton::clicked, this, [this] { setShown(false); });
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::isPlaying || field == EditorField::playhead ||
            field == EditorField::project) {
            follow();
        }
    });
    // Needs the surface and the play button, so it comes after both are made.
    follow();
}

void FullPreview::setShown(bool shown) { editor_.setShowsFullPreview(shown); }

QString FullPreview::timesText() const {
    const Timeline& timeline = editor_.getProject().timeline;
    return QString::fromStdString(formatTimecodeFrames(editor_.getPlayhead(), timeline.fps)) + " / " +
           QString::fromStdString(formatTimecodeFrames(timeline.computeDuration(), timeline.fps));
}

// Centres the picture in the height less 60, which lifts it off the bar: in a view 860 high the
// centre lies at 400, not 430. A retired view gives an empty rectangle.
QRectF FullPreview::pictureRect() const {
    if (isRetired(this)) return {};
    const QSizeF picture = PreviewGeometry::fitPicture(QSizeF(size()), editor_.getProject().format.size,
                                                       PreviewGeometry::fullPreviewInset);
    const QPointF centre(width() / 2.0, (height() - 60) / 2.0);
    return {centre.x() - picture.width() / 2, centre.y() - picture.height() / 2, picture.width(),
            picture.height()};
}

void FullPreview::follow() {
    if (isRetired(this)) return;
    play_->setSymbol(editor_.getIsPlaying() ? "pause.fill" : "play.fill");
    const QRectF exact = pictureRect();
    // Widgets sit on whole points, so position and size are each rounded to the nearest.
    surface_->setGeometry(QRect(static_cast<int>(std::round(exact.left())),
                                static_cast<int>(std::round(exact.top())),
                                static_cast<int>(std::round(exact.width())),
                                static_cast<int>(std::round(exact.height()))));
    // Only the bar's times change with the playhead.
    update(0, height() - barHeight, width(), barHeight);
}

// Both buttons are centred in the bar's height, so Exit, 30 high in a bar of 54, sits 12 below its
// top. follow() then refits the picture to the new size.
void FullPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int barTop = height() - barHeight;
    play_->move(sidePadding, barTop + (barHeight - play_->height()) / 2);
    exit_->move(width() - sidePadding - exit_->width(), barTop + (barHeight - exit_->height()) / 2);
    follow();
}

void FullPreview::paintEvent(QPaintEvent*) {
    if (isRetired(this)) return;
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF bar(0, height() - barHeight, width(), barHeight);
    p.fillRect(bar, QColor(0, 0, 0, 153));
    const QFont font = makeInterfaceFont(12, QFont::Medium);
    p.setFont(font);
    const Timeline& timeline = editor_.getProject().timeline;
    const QString head = QString::fromStdString(formatTimecodeFrames(editor_.getPlayhead(), timeline.fps));
    const QString total =
        "/ " + QString::fromStdString(formatTimecodeFrames(timeline.computeDuration(), timeline.fps));
    const QFontMetricsF metrics(font);
    // The times begin after the play button and a gap; with a button 36 wide that is 20 + 36 + 16
    // = 72. The total follows the playhead's measured width, so it shifts when that text changes
    // width.
    const double x = sidePadding + play_->width() + gap;
    p.setPen(Qt::white);
    p.drawText(QRectF(x, bar.top(), metrics.horizontalAdvance(head) + 1, barHeight),
               Qt::AlignLeft | Qt::AlignVCenter, head);
    p.setPen(whiteAt(0.5));
    p.drawText(QRectF(x + metrics.horizontalAdvance(head) + 4, bar.top(),
                      metrics.horizontalAdvance(total) + 1, barHeight),
               Qt::AlignLeft | Qt::AlignVCenter, total);
}

void FullPreview::keyPressEvent(QKeyEvent* event) {
    // Repeats of a held key are accepted and dropped, so holding Space toggles once and the
    // repeats do not travel on to the parent.
    if (event->isAutoRepeat() || isRetired(this)) {
        event->accept();
        return;
    }
    // Space with a modifier is not taken here and goes to the base class, which passes it on to
    // the parent.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        TransportBar::togglePlayback(editor_);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Leaves also while marks are being drawn; the marks stay.
        setShown(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs for every way of hiding, the end of the editor included, so it reads nothing of the editor.
void FullPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The keys go back to the montage underneath.
    if (QWidget* host = parentWidget()) {
        if (auto* workspace = host->findChild<MontageWorkspace*>()) {
            workspace->setFocus(Qt::OtherFocusReason);
        }
    }
}

// The keys reach keyPressEvent only while this view has the focus, so it takes it on each showing.
void FullPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

}  // namespace pelmora
