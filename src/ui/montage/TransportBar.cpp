/*
 * Builds the transport row and passes its clicks to the editor or its player. The widgets keep no
 * copy of the project or playhead: they read both from the editor when they measure or paint, and
 * the editor's settled signal tells them when to do so again. A resize, or a change of the project
 * or the agent marks, runs chooseVariant, which compares the widths from rowWidth with the bar's
 * own and sets the aspect label's form and the visibility of Start and End. The playhead label,
 * the aspect button and chooseVariant test isRetired before they touch the editor.
 */
#include "ui/montage/TransportBar.h"

#include <cmath>

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "templates/Formats.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/AgentMarksLayer.h"
#include "ui/montage/EditorGuard.h"
#include "platform/audio_io/AudioOutput.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

QString toQ(const std::string& text) { return QString::fromStdString(text); }

// The system font at 11 and the chevron's room, shared by the menu button's look and size.
constexpr double chevronSide = 8;
constexpr double labelGap = 4;

}  // namespace

// --- SymbolButton ------------------------------------------------------------------------------

SymbolButton::SymbolButton(std::string symbol, QSize frame, double symbolSize, const QString& help,
                           QWidget* parent)
    : QAbstractButton(parent),
      symbol_(std::move(symbol)),
      frame_(frame),
      symbolSize_(symbolSize),
      tint_(Theme::textPrimary()) {
    setFocusPolicy(Qt::NoFocus);
    setToolTip(help);
    setAccessibleName(help);
    setAttribute(Qt::WA_Hover);
    // The fixed size equals the frame that sizeHint returns, so rowWidth can count the button
    // correctly even while it is hidden.
    setFixedSize(frame_);
}

// An unchanged symbol costs no repaint, so follow may call this on each play-state change without
// checking first.
void SymbolButton::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

void SymbolButton::setTint(QColor colour) {
    tint_ = colour;
    update();
}

void SymbolButton::setBackdrop(QColor colour) {
    backdrop_ = colour;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (backdrop_.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(backdrop_);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // The factors scale the tint's own alpha, so a translucent tint keeps its proportion. An
    // opaque tint paints at 0.6 while pressed, 0.92 at rest and 1.0 under the pointer; one of
    // alpha 0.5 paints at 0.3, 0.46 and 0.5. Pressed is tested first and wins over hover.
    QColor colour = tint_;
    if (isDown()) colour = withAlpha(colour, colour.alphaF() * 0.6);
    else if (!hovered_) colour = withAlpha(colour, colour.alphaF() * 0.92);
    // Floating-point geometry keeps half pixels when centring: a 15-point symbol in a 22×28 button
    // has its centre at (11, 14) and its corner at (3.5, 6.5).
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    drawSymbol(p, symbol_, QRectF(box.center() - QPointF(symbolSize_ / 2, symbolSize_ / 2),
                                  QSizeF(symbolSize_, symbolSize_)),
               colour);
}

void SymbolButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SymbolButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- PlayheadLabel -----------------------------------------------------------------------------

PlayheadLabel::PlayheadLabel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setFont(makeInterfaceFont(12, QFont::Medium));
    // Goes with the isRetired checks in sizeHint and paintEvent: editor_ is a plain reference and
    // cannot itself tell whether its editor is still there.
    retireWithEditor(this, editor_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The project matters as well as the playhead, because the length and the frame rate both come
    // from its timeline. The new text may be wider or narrower, so the layout is told before the
    // repaint.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::playhead) {
            updateGeometry();
            update();
        }
    });
}

// Both texts use the timeline's frame rate, so their frame parts count in the same unit.
QString PlayheadLabel::playheadText() const {
    return toQ(formatTimecodeFrames(editor_.getPlayhead(), editor_.getProject().timeline.fps));
}

QString PlayheadLabel::lengthText() const {
    const Timeline& timeline = editor_.getProject().timeline;
    return "/ " + toQ(formatTimecodeFrames(timeline.computeDuration(), timeline.fps));
}

// The gap of 4 between the two texts must match the one in paintEvent. Rounding up keeps a
// fraction of a pixel from cutting the last digit.
QSize PlayheadLabel::sizeHint() const {
    if (isRetired(this)) return {0, 0};
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(playheadText()) + 4 +
                         metrics.horizontalAdvance(lengthText());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
}

void PlayheadLabel::paintEvent(QPaintEvent*) {
    if (isRetired(this)) return;
    QPainter p(this);
    p.setFont(font());
    const QFontMetricsF metrics(font());
    const QString head = playheadText();
    const double headWidth = metrics.horizontalAdvance(head);
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    p.setPen(Theme::textPrimary());
    p.drawText(all, Qt::AlignLeft | Qt::AlignVCenter, head);
    p.setPen(Theme::textSecondary());
    // The length starts where the measured playhead text ends, plus the gap: a head 50.3 wide puts
    // it at 54.3. Two calls are needed because each text has its own colour.
    p.drawText(all.adjusted(headWidth + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               lengthText());
}

// --- AspectMenuButton --------------------------------------------------------------------------

AspectMenuButton::AspectMenuButton(ProjectEditor& editor, QWidget* parent)
    : QAbstractButton(parent), editor_(editor), menu_(new QMenu(this)) {
    setFocusPolicy(Qt::NoFocus);
    setToolTip("Aspect ratio");
    setAccessibleName("Aspect ratio");
    setFont(makeInterfaceFont(11));
    retireWithEditor(this, editor_);
    for (const CanvasFormat& format : TransportBar::makeMenuFormats()) {
        QAction* item = menu_->addAction(makeMenuText(format.name + " · " + format.getRatioLabel()));
        // The format is captured by value, since the loop's reference does not outlive the loop
        // while the menu item does.
        connect(item, &QAction::triggered, this,
                [this, format] { editor_.resizeProject(format); });
    }
    // popup returns at once instead of blocking as exec would; the point is the button's
    // bottom-left corner in screen coordinates, so the menu opens below it.
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field != EditorField::project) return;
        updateGeometry();
        update();
    });
}

QString AspectMenuButton::labelText() const { return makeLabel(editor_.getProject().format, long_); }

QString AspectMenuButton::makeLabel(const CanvasFormat& format, bool longForm) {
    QString label = toQ(format.getRatioLabel());
    if (!longForm) return label;
    // Whole sides by truncation; a side that is not a number reads 0.
    auto side = [](double value) -> long long {
        // The bound keeps the cast within the range of long long, outside which converting a
        // double is undefined. So 1080.9 gives 1080, while NaN, an infinity or 1e16 gives 0.
        return std::isfinite(value) && std::abs(value) < 1e15 ? static_cast<long long>(value) : 0;
    };
    return label + " · " + QString::number(side(format.size.width)) + "×" +
           QString::number(side(format.size.height));
}

void AspectMenuButton::setLongForm(bool longForm) {
    if (long_ == longForm) return;
    long_ = longForm;
    updateGeometry();
    update();
}

// Measures either form without switching to it, which lets rowWidth ask for the long label's width
// while the short one shows. A text 60.2 wide gives 60.2 + 4 + 8 = 72.2, rounded up to 73, plus 2
// spare: 75.
QSize AspectMenuButton::sizeHintFor(bool longForm) const {
    if (isRetired(this)) return {0, 0};
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(makeLabel(editor_.getProject().format, longForm)) +
                         labelGap + chevronSide;
    return {static_cast<int>(std::ceil(width)) + 2, 28};
}

void AspectMenuButton::paintEvent(QPaintEvent*) {
    if (isRetired(this)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    const QColor colour = isDown() ? withAlpha(Theme::textSecondary(), 0.6) : Theme::textSecondary();
    p.setPen(colour);
    const QString text = labelText();
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text);
    p.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The chevron follows the text rather than the button's right edge, with the same gap and side
    // that sizeHintFor counts. At a height of 28 its top is at 10.
    drawSymbol(p, "chevron.down",
               QRectF(textWidth + labelGap, (height() - chevronSide) / 2, chevronSide, chevronSide),
               colour);
}

// --- TransportBar ------------------------------------------------------------------------------

const std::vector<CanvasFormat>& TransportBar::designFormats() {
    // Built once, on the first call, and returned by reference; makeMenuFormats relies on that
    // when it takes begin and end from separate calls.
    static const std::vector<CanvasFormat> formats = {
        {"story", "Story", {1080, 1920}, "rectangle.portrait", false},
        {"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false},
        {"square", "Square post", {1080, 1080}, "square", false},
        {"thumbnail", "YouTube thumbnail", {1280, 720}, "photo.on.rectangle", false},
    };
    return formats;
}

std::vector<CanvasFormat> TransportBar::makeMenuFormats() {
    std::vector<CanvasFormat> formats;
    for (const FormatItem& item : FormatItem::all()) {
        // The order is the catalogue's, not that of designFormats. A design format appears only if
        // a catalogue entry compares equal to it, so editing one in just one of the two places can
        // drop it from the menu. An entry that meets both conditions is still added once.
        const bool design = std::find(designFormats().begin(), designFormats().end(), item.format) !=
                            designFormats().end();
        if (item.format.prefersVideo || design) formats.push_back(item.format);
    }
    return formats;
}

namespace {

// One flag for the whole process, shared by every bar and editor; a function-local static starts
// as false.
bool& soundNoteShown() {
    static bool shown = false;
    return shown;
}

}  // namespace

// The state is read before the toggle to tell a start from a pause, and again after it to leave
// out a start that did not take effect. The sound device is asked about last, so pauses and later
// starts skip that query. Without a device, the first start sets the flag and shows the note, and
// the second start returns at the flag.
void TransportBar::togglePlayback(ProjectEditor& editor) {
    const bool starting = !editor.getIsPlaying();
    editor.getPlayer().togglePlayback();
    if (!starting || !editor.getIsPlaying() || soundNoteShown() || AudioOutput::hasDevice()) return;
    soundNoteShown() = true;
    editor.getApp().showToast(std::string(noSoundOutputMessage), Toast::Style::info);
}

void TransportBar::resetSoundNote() { soundNoteShown() = false; }

TransportBar::TransportBar(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("transportBar");
    setFixedHeight(barHeight);
    setFocusPolicy(Qt::NoFocus);
    retireWithEditor(this, editor_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, 0, padding, 0);
    // The bar picks its row from the width it is given; it never widens its column.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    // Ignored makes the parent's layout disregard the bar's size hint, so width() is the room
    // really available and chooseVariant has something independent to compare with.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->setSpacing(spacing);

    label_ = new PlayheadLabel(editor_, this);
    const QSize small(22, 28);
    const double glyph = 15;
    start_ = new SymbolButton("backward.end.fill", small, glyph, "Start", this);
    previous_ = new SymbolButton("backward.frame.fill", small, glyph, "Previous frame (←)", this);
    play_ = new SymbolButton("play.fill", QSize(40, 32), 18, "Play (space)", this);
    next_ = new SymbolButton("forward.frame.fill", small, glyph, "Next frame (→)", this);
    end_ = new SymbolButton("forward.end.fill", small, glyph, "End", this);
    marks_ = new MarksControls(editor_, this);
    aspect_ = new AspectMenuButton(editor_, this);
    full_ = new SymbolButton("arrow.up.left.and.arrow.down.right", small, glyph,
                             "Full-screen preview (F11)", this);

    row->addWidget(label_);
    // This stretch and the one after End share the spare width equally, which centres the buttons
    // between the label and the right-hand controls, not in the bar itself.
    row->addStretch(1);
    for (QWidget* button : {static_cast<QWidget*>(start_), static_cast<QWidget*>(previous_),
                            static_cast<QWidget*>(play_), static_cast<QWidget*>(next_),
                            static_cast<QWidget*>(end_)}) {
        row->addWidget(button);
    }
    row->addStretch(1);
    row->addWidget(marks_);
    row->addWidget(aspect_);
    row->addWidget(full_);

    // The pointer is taken once and copied into the slots, so they count on the editor keeping the
    // same player for the bar's lifetime.
    MontagePlayer* player = &editor_.getPlayer();
    connect(start_, &QAbstractButton::clicked, this, [player] { player->seek(0); });
    connect(previous_, &QAbstractButton::clicked, this, [player] { player->stepFrames(-1); });
    connect(play_, &QAbstractButton::clicked, this, [this] { TransportBar::togglePlayback(editor_); });
    connect(next_, &QAbstractButton::clicked, this, [player] { player->stepFrames(1); });
    connect(end_, &QAbstractButton::clicked, this, [this, player] {
        // The length is computed at the click, so End follows edits made since the bar was built.
        player->seek(editor_.getProject().timeline.computeDuration());
    });
    // The only key of the bar itself; it shows the full preview and never hides it.
    fullAction_ = new QAction("Full-screen preview", this);
    fullAction_->setShortcut(QKeySequence(Qt::Key_F11));
    // The bar takes no focus, so the shortcut has to work for the whole window; addAction is what
    // ties it to this widget. The button triggers the same action, giving key and click one path.
    fullAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(fullAction_);
    connect(fullAction_, &QAction::triggered, this, [this] { editor_.setShowsFullPreview(true); });
    connect(full_, &QAbstractButton::clicked, fullAction_, &QAction::trigger);

    // Both fields can change the width of a control: the project alters the timecodes and the
    // aspect label, the agent marks alter their controls.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::isPlaying) follow();
        if (field == EditorField::project || field == EditorField::agentMarks) chooseVariant();
    });
    // Sets the right symbol if the editor is already playing when the bar is built. The row
    // variant waits for the first resize, when a width is known.
    follow();
}

void TransportBar::follow() {
    play_->setSymbol(editor_.getIsPlaying() ? "pause.fill" : "play.fill");
}

// Adds up size hints, not current geometry, so hidden buttons count too. The two zeros stand for
// the stretches, each counted with its spacing. Variant 1 has 11 entries: 32 of padding, 10 × 14
// of gaps and 150 of fixed buttons make 322 plus label, marks and aspect. Variant 3 has 9 entries
// and a fixed part of 250. A control added to the layout must be added here as well.
int TransportBar::rowWidth(int variant) const {
    std::vector<int> widths = {label_->sizeHint().width(), 0};
    if (variant < 3) widths.push_back(start_->sizeHint().width());
    widths.push_back(previous_->sizeHint().width());
    widths.push_back(play_->sizeHint().width());
    widths.push_back(next_->sizeHint().width());
    if (variant < 3) widths.push_back(end_->sizeHint().width());
    widths.push_back(0);
    widths.push_back(marks_->sizeHint().width());
    widths.push_back(aspect_->sizeHintFor(variant == 1).width());
    widths.push_back(full_->sizeHint().width());
    int total = 2 * padding + spacing * static_cast<int>(widths.size() - 1);
    for (int width : widths) total += width;
    return total;
}

// Tries the widest row first and takes the first that fits; 3 is the fallback and is used
// unmeasured, however narrow the bar. With label and marks at 200 together and an aspect button of
// 120 long or 40 short, variant 1 needs 642 and variant 2 needs 562: a width of 600 picks 2, and
// 500 picks 3.
void TransportBar::chooseVariant() {
    if (isRetired(this)) return;
    int chosen = 3;
    for (int variant : {1, 2}) {
        if (rowWidth(variant) <= width()) {
            chosen = variant;
            break;
        }
    }
    variant_ = chosen;
    aspect_->setLongForm(chosen == 1);
    start_->setVisible(chosen < 3);
    end_->setVisible(chosen < 3);
}

void TransportBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    chooseVariant();
}

void TransportBar::paintEvent(QPaintEvent*) {
    // Transparent: the preview's backdrop shows through.
}

}  // namespace pelmora
