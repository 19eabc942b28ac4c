/*
 * Builds the keyframe card of the clip inspector and keeps it in step with the clip and the
 * playhead. The buttons act on the editor through the id of the stored clip, and their effect
 * shows here once `refresh` is given the changed clip. `refresh` also picks the segment under the
 * playhead and remembers it, and a change in the curve editor is written to that remembered
 * keyframe. It therefore has to run whenever the clip or the playhead moves, or a curve edit would
 * reach the earlier segment.
 */
#include "ui/montage/inspector/KeyframeSection.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorKeyframeCurves.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/TimingCurveEditor.h"

namespace pelmora {

namespace {

QFont keyframeBadgeFont() { return makeInterfaceFont(10.5, QFont::Bold); }
constexpr double keyframeBadgePadX = 6;
constexpr double keyframeBadgePadY = 1;

// Sets a label's text only when it differs: a tick that changes nothing lays nothing out.
void setLabelText(QLabel* label, const char* text) {
    const QString value = QString::fromUtf8(text);
    if (label->text() != value) label->setText(value);
}

}  // namespace

// --- KeyframeCountBadge ----------------------------------------------------------------------

KeyframeCountBadge::KeyframeCountBadge(QWidget* parent) : QWidget(parent) {
    setObjectName("keyframeCount");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyframeCountBadge::setCount(std::size_t count) {
    if (count == count_) return;
    // Only another number of digits asks for a new layout: 9 to 10 does, 10 to 11 just repaints.
    const bool wider = QString::number(qulonglong(count)).size() != QString::number(qulonglong(count_)).size();
    count_ = count;
    setAccessibleName(QString::number(qulonglong(count)));
    if (wider) updateGeometry();
    update();
}

QSize KeyframeCountBadge::sizeHint() const {
    const QFontMetricsF m(keyframeBadgeFont());
    // Rounded up, since a whole-number size hint would otherwise cut off part of the last digit.
    const double width = std::ceil(m.horizontalAdvance(QString::number(qulonglong(count_)))) +
                         2 * keyframeBadgePadX;
    const double height = std::ceil(m.height()) + 2 * keyframeBadgePadY;
    // Never narrower than tall, so a single digit sits in a circle and not in a squeezed capsule.
    return {static_cast<int>(std::max(width, height)), static_cast<int>(height)};
}

void KeyframeCountBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(makeCapsule(QRectF(rect())), Theme::accent());
    p.setFont(keyframeBadgeFont());
    p.setPen(Theme::backgroundDeep());
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(qulonglong(count_)));
}

// --- KeyframeDiamondButton -------------------------------------------------------------------

KeyframeDiamondButton::KeyframeDiamondButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("keyframeDiamond");
    setFixedSize(side, side);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

// The fill is set from outside, by the section's `refresh`; a click alone does not change it.
void KeyframeDiamondButton::setFilled(bool filled) {
    if (filled == filled_) return;
    filled_ = filled;
    update();
}

void KeyframeDiamondButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    p.fillPath(makeSquircle(box, 8), filled_ ? withAlpha(Theme::accent(), 0.16) : whiteAt(0.06));
    // Set after the background is painted, so a disabled button fades only its diamond.
    if (!isEnabled()) p.setOpacity(0.4);
    // The diamond at the size of a 13-pt semibold symbol.
    const QPointF c = box.center();
    QPainterPath diamond;
    diamond.moveTo(c + QPointF(0, -6.5));
    diamond.lineTo(c + QPointF(5.5, 0));
    diamond.lineTo(c + QPointF(0, 6.5));
    diamond.lineTo(c + QPointF(-5.5, 0));
    diamond.closeSubpath();
    if (filled_) {
        p.fillPath(diamond, Theme::accent());
    } else {
        QPen pen(Theme::textPrimary(), 1.6);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(diamond);
    }
}

// --- KeyframeSection -------------------------------------------------------------------------

std::optional<KeyframeSection::Segment> KeyframeSection::findSegmentKeyframe(const Clip& clip,
                                                                              double localTime) {
    // A segment runs between two keyframes, so fewer than two give none. With keyframes at 0, 1
    // and 2 s, a playhead at 1.5 s gives the one at index 1; before the first or from the last
    // onwards there is no segment.
    if (!clip.keyframes || clip.keyframes->size() < 2) return std::nullopt;
    const std::vector<ClipKeyframe>& keys = *clip.keyframes;
    // The tolerance counts a playhead a hair before a keyframe as being on it, which picks the
    // segment starting there.
    const double limit = localTime + segmentTolerance;
    const auto earlier = [](const ClipKeyframe& a, const ClipKeyframe& b) { return a.time < b.time; };
    if (std::is_sorted(keys.begin(), keys.end(), earlier)) {
        // The editor keeps them in time order: no copy on a playhead tick.
        for (std::size_t i = keys.size(); i-- > 0;) {
            // Written as a negation so that a time that is not a number is passed over too.
            if (!(keys[i].time <= limit)) continue;
            // Nothing follows the last keyframe, so it has no curve to shape.
            if (i + 1 == keys.size()) return std::nullopt;
            return Segment{i, keys[i]};
        }
        return std::nullopt;
    }
    // A list out of time order (a damaged or foreign file): walked in time order, answered with
    // the keyframe's own place in the stored list.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stored times 2, 0, 1 give the order 1, 2, 0; at 1.5 s the walk from the back passes index 0
    // and answers index 2. The stable sort keeps equal times in stored order, so the later stored
    // of two is met first.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a].time < keys[b].time; });
    for (std::size_t k = order.size(); k-- > 0;) {
        const std::size_t i = order[k];
        if (!(keys[i].time <= limit)) continue;
        // The place in time order decides which keyframe is last, not the place in the stored
        // list.
        if (k + 1 == order.size()) return std::nullopt;
        return Segment{i, keys[i]};
    }
    return std::nullopt;
}

KeyframeSection::KeyframeSection(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : InspectorCard(parent), editor_(editor), clip_(clip) {
    setObjectName("keyframeSection");
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeLabel(QStringLiteral("Keyframes"), makeInterfaceFont(13, QFont::DemiBold),
                                Theme::textPrimary(), this));
    badge_ = new KeyframeCountBadge(this);
    header->addWidget(badge_);
    header->addStretch(1);
    // The handlers read `clip_.id` when pressed, so they act on the clip last given to `refresh`.
    previous_ = new IconButton("chevron.left", QStringLiteral("Previous keyframe"),
                               [this] { editor_.jumpToKeyframe(clip_.id, false); }, this);
    header->addWidget(previous_);
    diamond_ = new KeyframeDiamondButton(this);
    connect(diamond_, &QAbstractButton::clicked, this, [this] { editor_.toggleKeyframe(clip_.id); });
    header->addWidget(diamond_);
    next_ = new IconButton("chevron.right", QStringLiteral("Next keyframe"),
                           [this] { editor_.jumpToKeyframe(clip_.id, true); }, this);
    header->addWidget(next_);
    column()->addLayout(header);

    help_ = makeLabel(QString(), Theme::caption(), Theme::textSecondary(), this);
    help_->setObjectName("keyframeHelp");
    help_->setWordWrap(true);
    column()->addWidget(help_);

    // Starts without a curve; `refresh` gives it the segment's. The first callback passes each
    // changed curve on to the keyframe, the second ends the editor's gesture.
    curve_ = new TimingCurveEditor(
        std::nullopt, fallbackCurve(), true,
        [this](const std::optional<Curve>& curve) { changeCurve(curve); },
        [this] { editor_.endGesture(); }, editor_.getApp().getScheduler(), this);
    column()->addWidget(curve_);

    auto* clearRow = new QHBoxLayout;
    clear_ = new QuietButton(QStringLiteral("Clear keyframes"), this);
    connect(clear_, &QAbstractButton::clicked, this, [this] { editor_.clearKeyframes(clip_.id); });
    clearRow->addWidget(clear_);
    clearRow->addStretch(1);
    column()->addLayout(clearRow);
    // Has to come last, as it touches the widgets made above.
    refresh(clip);
}

void KeyframeSection::changeCurve(const std::optional<Curve>& curve) {
    // Without a segment there is no keyframe to write to, so the change is dropped.
    if (!segment_) return;
    // The index is the place in the stored list, even when that list is out of time order, and
    // goes along with the keyframe's id.
    setKeyframeCurveLive(editor_, clip_.id, segment_->index, segment_->keyframe.id, curve);
}

void KeyframeSection::refresh(const Clip& clip) {
    clip_ = clip;
    // Empty while the playhead is off the clip; then there is no current keyframe, no segment, and
    // the diamond is disabled.
    const std::optional<double> local = editor_.getPlayheadTimeInClip(clip);
    const std::optional<ClipKeyframe> current = local ? clip.findKeyframe(*local) : std::nullopt;
    const std::size_t count = clip.keyframes ? clip.keyframes->size() : 0;

    badge_->setCount(count);
    badge_->setVisible(count >= 1);
    // The jumps need only a keyframe to go to, so unlike the diamond they stay enabled with the
    // playhead off the clip.
    previous_->setEnabled(count > 0);
    next_->setEnabled(count > 0);
    diamond_->setEnabled(local.has_value());
    diamond_->setFilled(current.has_value());
    const QString tip = QString::fromUtf8(current ? removeHelp : addHelp);
    if (diamond_->toolTip() != tip) {
        diamond_->setToolTip(tip);
        diamond_->setAccessibleName(tip);
    }
    // Being off the clip outranks the count: a clip with keyframes still shows the off-clip help
    // then.
    setLabelText(help_, !local ? offClipHelp : count >= 1 ? animatedHelp : stillHelp);

    // Replaced before the curve editor is touched, so a change reported from here on goes to the
    // new segment's keyframe.
    segment_ = local ? findSegmentKeyframe(clip, *local) : std::nullopt;
    // A curve that is already shown is not set again, as when the user's own edit comes back with
    // the clip.
    if (segment_ && curve_->curve() != segment_->keyframe.curve) curve_->setCurve(segment_->keyframe.curve);
    curve_->setVisible(segment_.has_value());
    clear_->setVisible(count >= 1);
}

}  // namespace pelmora
