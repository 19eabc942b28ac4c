/*
 * Shows the workspaces as a row of capsule segments with a highlight that slides to the current
 * one. A click or shortcut only reports the wanted workspace through the callback; the look
 * changes when setMode is called. The editor-bound variant closes that loop: the click asks the
 * editor to change, and the editor's settled signal brings the new workspace back to setMode. The
 * buttons hold no mode of their own but read the switch's on each paint, so one field decides
 * which is lit.
 */
#include "ui/frame/ModeSwitch.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

constexpr double kSymbolSize = 11.5;
constexpr double kLabelSize = 13;
constexpr double kInnerSpacing = 6;
constexpr double kSidePadding = 16;

// The outer capsule and one inset by 1 on each side share a path; the odd-even rule leaves their
// overlap empty, so only a ring 1 wide is painted. Filling a band lets the border take a gradient
// brush.
void fillCapsuleBorder(QPainter& p, const QRectF& box) {
    QPainterPath band = makeCapsule(box);
    band.addPath(makeCapsule(box.adjusted(1, 1, -1, -1)));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, QBrush(Theme::strokeGradient()));
}

const QFont& labelFont() {
    static const QFont font = makeInterfaceFont(kLabelSize, QFont::DemiBold);
    return font;
}

// One segment: its symbol and label, lit when it shows the switch's mode.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const ModeSwitch::Segment& segment, const ModeSwitch& owner, QWidget* parent)
        : QAbstractButton(parent), segment_(segment), owner_(owner) {
        setText(segment.label);
        setAccessibleName(segment.label);
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }
    // Rounded up so the label is not cut: text 40 wide gives 32 + 11.5 + 6 + 40 = 89.5, so 90.
    QSize sizeHint() const override {
        const double width = kSidePadding * 2 + kSymbolSize + kInnerSpacing +
                             QFontMetricsF(labelFont()).horizontalAdvance(text());
        return {static_cast<int>(std::ceil(width)), static_cast<int>(ModeSwitch::segmentHeight)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = owner_.mode() == segment_.mode;
        const QFontMetricsF metrics(labelFont());
        const double textWidth = metrics.horizontalAdvance(text());
        const double contentWidth = kSymbolSize + kInnerSpacing + textWidth;
        const double x = (width() - contentWidth) / 2;
        const QRectF symbolBox(x, (height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize);
        drawSymbol(p, segment_.symbol, symbolBox,
                   selected ? Theme::accent() : Theme::textSecondary());
        p.setFont(labelFont());
        p.setPen(selected ? Theme::textPrimary() : Theme::textSecondary());
        // The 2 extra units are slack, so that rounding in the text measure does not clip the last
        // glyph.
        p.drawText(QRectF(x + kSymbolSize + kInnerSpacing, 0, textWidth + 2, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    // The corners of the rectangle outside the capsule do not count as the button.
    bool hitButton(const QPoint& pos) const override {
        return makeCapsule(QRectF(rect())).contains(pos);
    }

private:
    ModeSwitch::Segment segment_;
    const ModeSwitch& owner_;
};

}  // namespace

// --- ModeSwitch ------------------------------------------------------------------------------

const std::vector<ModeSwitch::Segment>& ModeSwitch::segments() {
    static const std::vector<Segment> list = {
        {Workspace::design, "Design", "paintbrush.pointed.fill", 1},
        {Workspace::montage, "Video", "film.stack.fill", 2},
        {Workspace::scene3D, "3D", "cube.transparent.fill", 3},
    };
    return list;
}

ModeSwitch::ModeSwitch(Workspace mode, bool shortcuts, bool includes3D,
                       std::function<void(Workspace)> select, QWidget* parent)
    : QWidget(parent), mode_(mode), select_(std::move(select)) {
    for (const Segment& segment : segments()) {
        // Leaving out 3D does not renumber the others, as the digit comes from the segment and not
        // from its position.
        if (segment.mode == Workspace::scene3D && !includes3D) continue;
        auto* button = new SegmentButton(segment, *this, this);
        if (shortcuts) {
            const QString key = QString("Ctrl+%1").arg(segment.digit);
            button->setShortcut(QKeySequence(key));
            button->setToolTip(QString("%1 (%2)").arg(segment.label, key));
        } else {
            button->setToolTip(segment.label);
        }
        const Workspace chosen = segment.mode;
        // mode_ stays as it is here; a callback that refuses the choice leaves the old segment
        // lit.
        connect(button, &QAbstractButton::clicked, this, [this, chosen] {
            if (select_) select_(chosen);
        });
        buttons_.emplace_back(segment.mode, button);
    }
    // The order matters: the size is summed from the buttons just made, and the highlight reads
    // the geometry that the layout gives them.
    setFixedSize(sizeHint());
    layoutSegments();
    highlight_ = segmentRect(mode_);
}

QAbstractButton* ModeSwitch::segmentButton(Workspace mode) const {
    for (const auto& [m, button] : buttons_)
        if (m == mode) return button;
    return nullptr;
}

QSize ModeSwitch::sizeHint() const {
    double width = padding * 2;
    // Spacing goes only between segments, so three of them add two gaps.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        width += buttons_[i].second->sizeHint().width() + (i > 0 ? spacing : 0);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(segmentHeight + padding * 2)};
}

void ModeSwitch::layoutSegments() {
    double x = padding;
    for (const auto& [mode, button] : buttons_) {
        const QSize size = button->sizeHint();
        button->setGeometry(static_cast<int>(std::lround(x)), static_cast<int>(padding),
                            size.width(), size.height());
        x += size.width() + spacing;
    }
}

// Empty when the mode has no segment, such as 3D when it was left out; paintEvent then draws no
// highlight.
QRectF ModeSwitch::segmentRect(Workspace mode) const {
    if (QAbstractButton* button = segmentButton(mode)) return QRectF(button->geometry());
    return {};
}

void ModeSwitch::setMode(Workspace mode) {
    if (mode == mode_) return;
    // Starting from the highlight's present place lets a change in mid-slide go on from there.
    // With no highlight yet, it starts on the target and does not slide.
    const QRectF from = highlight_.isEmpty() ? segmentRect(mode) : highlight_;
    mode_ = mode;
    const QRectF to = segmentRect(mode);
    // mode_ is already set, so the labels take their new colours at once while the highlight is
    // still moving.
    for (const auto& entry : buttons_) entry.second->update();
    QPointer<ModeSwitch> alive(this);
    Motion::animate(this, "highlight", std::chrono::milliseconds(slideMs), Motion::Curve::easeOut,
                    [alive, from, to](double t) {
                        if (!alive) return;
                        // Only x and width are blended: from x 4, width 90 to x 100, width 110, t
                        // = 0.5 gives x 52, width 100.
                        alive->highlight_ = QRectF(from.x() + (to.x() - from.x()) * t,
                                                   to.y(),
                                                   from.width() + (to.width() - from.width()) * t,
                                                   to.height());
                        alive->update();
                    });
}

void ModeSwitch::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSegments();
    highlight_ = segmentRect(mode_);
}

// A parent paints before its children, so the highlight lies behind the symbols and labels.
void ModeSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.fillPath(makeCapsule(box), QColor(0, 0, 0, 89));
    fillCapsuleBorder(p, box);
    if (!highlight_.isEmpty()) {
        p.fillPath(makeCapsule(highlight_), whiteAt(0.12));
        fillCapsuleBorder(p, highlight_);
    }
}

// --- WorkspaceSwitch -------------------------------------------------------------------------

WorkspaceSwitch::WorkspaceSwitch(ProjectEditor& editor, QWidget* parent)
    : ModeSwitch(editor.getWorkspace(), true, true,
                 [editor = QPointer<ProjectEditor>(&editor)](Workspace mode) {
                     if (!editor) return;
                     // For a workspace that has an unbuilt view, the app gets the answer and the
                     // editor's workspace is not set, so the highlight stays put.
                     if (const std::optional<UnbuiltView> view = UnbuiltViews::viewOf(mode)) {
                         UnbuiltViews::answer(editor->getApp(), *view);
                         return;
                     }
                     editor->setWorkspace(mode);
                 },
                 parent) {
    // Listening to the editor rather than to the click also covers workspace changes that start
    // elsewhere. The raw pointer is good here because the editor is the sender, and the connection
    // ends with either object.
    connect(&editor, &ProjectEditor::settled, this, [this, e = &editor](EditorField field) {
        if (field == EditorField::workspace) setMode(e->getWorkspace());
    });
}

}  // namespace pelmora
