/*
 * Runs one typing session on a text layer, in a field laid over the page and turned with the
 * layer. The constructor builds view, scene, frame and field, loads the text, opens the editor's
 * gesture and only then listens for changes. From there each change writes text and name to the
 * layer, while follow() moves the box as the layer or zoom changes. The session ends in commit(),
 * after Escape or a lost focus, or in dismiss(). Both set committed_, so whichever runs first
 * turns the other, and later changes of the text, into nothing.
 */
#include "ui/design/InlineTextEditor.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTransform>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorInlineText.h"
#include "platform/ui/InterfaceFonts.h"
#include "render/TextLayout.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {

// The style shown: the layer's, or the default text style at 44 for a layer without text.
TextStyle shownStyle(const Layer& layer) {
    if (const TextContent* text = layer.content.get<LayerContent::Text>()) return text->style;
    TextStyle style;
    style.fontName = "Helvetica Neue";
    style.size = 44;
    return style;
}

std::string shownText(const Layer& layer) {
    const TextContent* text = layer.content.get<LayerContent::Text>();
    return text ? text->text : std::string();
}

// Spaces and line breaks alone count as blank, so a field holding only those deletes its layer on
// commit.
bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The text field: Escape and the loss of the focus end the session.
class InlineField : public QTextEdit {
public:
    std::function<void()> onEscape;
    std::function<void()> onFocusLost;

protected:
    bool event(QEvent* event) override {
        // Escape belongs to the field, not to a shortcut of the window.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press, which
            // keyPressEvent() below turns into onEscape.
            event->accept();
            return true;
        }
        return QTextEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            if (onEscape) onEscape();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // The base class handles the event first, because onFocusLost may end the session.
        QTextEdit::focusOutEvent(event);
        // A menu or another window coming up leaves the field focused when it goes.
        if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
            return;
        if (onFocusLost) onFocusLost();
    }
};

// The box around the field: a faint dark fill and an accent border inside its edge.
class InlineFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.08f));
        // A pen is centred on its path, so half the width, 1.5 / 2 = 0.75, keeps the whole stroke
        // inside the widget instead of clipping its outer half.
        const double inset = InlineTextEditor::borderWidth / 2;
        p.setPen(QPen(Theme::accent(), InlineTextEditor::borderWidth));
        p.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
};

}  // namespace

QSizeF InlineTextEditor::makeFieldSize(const Layer& layer, double zoom) {
    const double fontSize = resolveFont(shownStyle(layer), zoom).pointSize;
    // The font sets a floor for the height, so a line fits even in a very flat layer. A 200 × 30
    // frame at zoom 2 with a resolved size of 88 gives a width of 400 + 8 = 408 and a height of
    // max(60, 123.2) + 8 = 131.2.
    return {layer.frame.width() * zoom + pad,
            std::max(layer.frame.height() * zoom, fontSize * 1.4) + pad};
}

std::string InlineTextEditor::makeLayerName(const std::string& text) {
    const QString whole = QString::fromStdString(text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    qsizetype end = 0;
    // Steps one grapheme at a time, so a letter with its combining accent is never split.
    // toNextBoundary() gives -1 past the end: "Hi" yields 1, 2, -1 and keeps the whole text, and
    // an empty text stays empty.
    for (std::size_t count = 0; count < nameLength; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0) {
            end = whole.size();
            break;
        }
        end = next;
    }
    return whole.left(end).toStdString();
}

InlineTextEditor::InlineTextEditor(ProjectEditor& editor, const Layer& layer, double zoom,
                                   QPointF pageOrigin, QWidget* parent)
    : QGraphicsView(parent), editor_(&editor), layer_(layer), zoom_(zoom), pageOrigin_(pageOrigin) {
    setObjectName("inlineTextEditor");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet("background: transparent; border: none;");
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setAlignment(Qt::AlignCenter);

    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    // Built without a parent, since a scene embeds only top-level widgets; the proxy made by
    // addWidget() below then owns it.
    auto* frame = new InlineFrame;
    frame->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new InlineField;
    field_ = field;
    field_->setObjectName("inlineTextField");
    field_->setFrameShape(QFrame::NoFrame);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Pasted formatting is dropped, as the layer receives nothing but the field's plain text.
    field_->setAcceptRichText(false);
    field_->setStyleSheet("QTextEdit { background: transparent; border: none; }");
    field_->viewport()->setAutoFillBackground(false);
    column->addWidget(field_);
    proxy_ = scene->addWidget(frame);

    // The look of the style at the zoom.
    const TextStyle style = shownStyle(layer_);
    // The resolved font is sized for layout (128 pixels at least); the field shows the text at
    // its size on screen.
    const TextFont resolved = resolveFont(style, zoom_);
    QFont shown = resolved.font;
    // Turns a size in pixels into points for this screen: 44 pixels at 96 dpi become 44 × 72 / 96
    // = 33 points. The floor of 1 keeps the value above zero, which Qt demands of a point size.
    shown.setPointSizeF(std::max(resolved.pointSize, 1.0) * 72.0 / logicalDpi());
    field_->setFont(shown);
    const RGBA ink = style.fill.getSolidColor();
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, QColor::fromRgbF(float(ink.r), float(ink.g), float(ink.b), float(ink.a)));
    // The field paints no ground of its own, so the frame's faint fill shows through.
    palette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    QTextOption option = field_->document()->defaultTextOption();
    option.setAlignment(style.alignment == TextAlign::center     ? Qt::AlignHCenter
                        : style.alignment == TextAlign::trailing ? Qt::AlignRight
                                                                 : Qt::AlignLeft);
    field_->document()->setDefaultTextOption(option);

    // 1. On appearing: the layer's text, the caret in the field, the gesture open.
    field_->setPlainText(QString::fromStdString(shownText(layer_)));
    // The text is in place before textChanged is connected below, so loading it doesn't count as
    // typing and writes nothing to the layer.
    field_->moveCursor(QTextCursor::End);
    editor.beginGesture("Edit text");
    field->onEscape = [this] { commit(); };
    field->onFocusLost = [this] { focusLost(); };
    connect(field_, &QTextEdit::textChanged, this, &InlineTextEditor::textChanged);

    // Placed before it is shown, so the view first appears where the layer is.
    layout();
    show();
    raise();
    // Focus has to pass through each level: the view, the proxy within the scene, and the field
    // within the proxy. Keys reach the field only when all three have it.
    setFocus(Qt::OtherFocusReason);
    scene->setFocusItem(proxy_);
    field_->setFocus(Qt::OtherFocusReason);
}

// Closes no gesture by itself; commit() or dismiss() must have run before the view is destroyed.
InlineTextEditor::~InlineTextEditor() = default;

void InlineTextEditor::dismiss() {
    // 4. On disappearing: the gesture ends (nothing when it is closed already).
    if (committed_) return;
    // Set before the gesture ends, so that a focus loss or text change arriving from here on is
    // ignored.
    committed_ = true;
    if (editor_ && editor_->isAlive()) editor_->endGesture();
}

// Takes the new layer values and redoes the placement, but leaves the field's text and caret alone
// so typing goes on undisturbed.
void InlineTextEditor::follow(const Layer& layer, double zoom, QPointF pageOrigin) {
    layer_ = layer;
    zoom_ = zoom;
    pageOrigin_ = pageOrigin;
    layout();
}

void InlineTextEditor::layout() {
    const QSizeF size = makeFieldSize(layer_, zoom_);
    // A frame or zoom that gives no finite size keeps the last good placement.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) return;
    proxy_->resize(size);
    proxy_->widget()->setFixedSize(size.toSize());
    // The box is centred on the scene's origin and turns about its own middle, so the rotation
    // never shifts its centre.
    proxy_->setPos(-size.width() / 2, -size.height() / 2);
    proxy_->setTransformOriginPoint(size.width() / 2, size.height() / 2);
    proxy_->setRotation(std::isfinite(layer_.rotation) ? layer_.rotation : 0);
    // The upright bounds of the turned box, with 2 to spare on each side for smoothed edges. A 100
    // × 40 box turned by 90 degrees needs 40 × 100, so the view gets 44 × 104.
    const QRectF bounds = proxy_->mapRectToScene(proxy_->boundingRect()).adjusted(-2, -2, 2, 2);
    scene()->setSceneRect(bounds);
    const QPointF centre = pageOrigin_ + QPointF(layer_.frame.midX() * zoom_, layer_.frame.midY() * zoom_);
    // Scene coordinates count from the layer's centre, so adding that centre gives the place in
    // the parent. Rounding outwards to whole pixels cuts off no edge.
    setGeometry(QRectF(centre + bounds.topLeft(), bounds.size()).toAlignedRect());
    centerOn(bounds.center());
}

// Maps each corner from proxy to scene, to view, to parent. The view has neither frame nor scroll
// bars, so viewport and view coordinates agree; corners are rounded to whole pixels on the way.
QPolygonF InlineTextEditor::fieldOutline() const {
    const QPolygonF inScene = proxy_->mapToScene(proxy_->boundingRect());
    QPolygonF out;
    for (const QPointF& p : inScene) out << mapToParent(mapFromScene(p));
    return out;
}

void InlineTextEditor::textChanged() {
    if (committed_ || !editor_ || !editor_->isAlive()) return;
    // 2. Every keystroke changes the layer inside the open gesture.
    const std::string text = field_->toPlainText().toStdString();
    const std::string name = makeLayerName(text);
    setTextLayerTextLive(*editor_, layer_.id, text, name);
}

// A layer whose editing was ended elsewhere is not deleted here even when its text is blank; only
// commit() does that.
void InlineTextEditor::focusLost() {
    if (committed_ || !editor_) return;
    // Ended elsewhere (a click beside the page, another workspace): only the gesture closes.
    if (editor_->getEditingTextID() != layer_.id) {
        editor_->endGesture();
        return;
    }
    commit();
}

void InlineTextEditor::commit() {
    // Escape ends the session and takes the field away, whose focus then goes: one commit.
    if (committed_) return;
    committed_ = true;
    if (!editor_ || !editor_->isAlive()) return;
    ProjectEditor& editor = *editor_;
    const QString text = field_->toPlainText();
    // Closed before the deletion below, which therefore stays outside the "Edit text" entry.
    editor.endGesture();
    // Cleared only while it still names this layer, so a session already begun on another layer is
    // not ended.
    if (editor.getEditingTextID() == layer_.id) editor.setEditingTextID(std::nullopt);
    if (isBlank(text)) {
        deleteEmptyText(editor, layer_.id);
        editor.setSelection({});
    }
}

}  // namespace pelmora
