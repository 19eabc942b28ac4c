/*
 * Paints one timeline clip and answers what lies under the pointer. setClip takes in the clip and
 * its track, feeds the filmstrip and waveforms, and raises a generation counter when the look
 * changes; the strips raise the same counter when they report data. Painting goes through the kept
 * face pictures or straight through the layers: body, then texts, then outline, badge, marks and
 * handles. The counter also tells the text memos when to lay out again. Hit tests and help repeat
 * the geometry of the painting, so the two must change together, and clicks end in calls on the
 * editor.
 */
#include "ui/montage/ClipView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "editor/KeyboardModifiers.h"
#include "editor/ProjectEditor.h"
#include "model/PlaybackRate.h"
#include "model/Timecode.h"
#include "platform/ui/Squircle.h"
#include "storage/AssetFiles.h"
#include "ui/design/CanvasPainting.h"
#include "ui/kit/Theme.h"
#include "ui/montage/ClipBodyMask.h"
#include "ui/montage/ClipFaceCache.h"
#include "ui/montage/ClipMarks.h"
#include "ui/montage/FilmstripView.h"
#include "ui/montage/LevelLine.h"
#include "ui/montage/TimelineGeometry.h"
#include "ui/montage/TimelineSymbols.h"
#include "ui/montage/WaveformView.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// Scales the alpha the colour already has and does not replace it: a colour at 0.5 with opacity
// 0.6 comes out at 0.3.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QString text(std::string_view s) {
    // A string_view need not end in a zero byte, so its size is passed along.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A number as the interface writes it: up to `digits` fraction digits, no trailing zeros.
QString formatNumber(double value, int digits) {
    // With three digits, 1.25 is written "1.250" and cut to "1.25", while 2 goes from "2.000" to
    // "2." and then "2". Zeros are cut only after a decimal point was found, so a whole "100"
    // keeps its own. The point is the locale's, which may be a comma.
    QString written = QLocale().toString(value, 'f', digits);
    const QString point = QLocale().decimalPoint();
    if (written.contains(point)) {
        while (written.endsWith(QLatin1Char('0'))) written.chop(1);
        if (written.endsWith(point)) written.chop(point.size());
    }
    return written;
}

// Texts of a clip stand at its leading edge, in at most this width: they are placed by the
// clip and not by the stretch being drawn, so every repaint puts them in the same place.
constexpr double textLimit = 2000;

QRectF textBox(const QRectF& frame) {
    // Leaves 8 free on both sides: a frame 100 wide gives 84, one 5000 wide gives 1984. Below 16
    // the width turns negative, so callers must test it before drawing.
    return QRectF(frame.left() + 8, frame.top(), std::min(frame.width(), textLimit) - 16,
                  frame.height());
}

QString timeText(double seconds, int fps) {
    return QString::fromStdString(formatTimecodeFrames(seconds, fps));
}

// The diamond of a keyframe: a rhombus 8 high, the accent over a faint black shadow.
void paintDiamond(QPainter& painter, QPointF centre) {
    QPainterPath diamond;
    diamond.moveTo(centre + QPointF(0, -4.5));
    diamond.lineTo(centre + QPointF(3.6, 0));
    diamond.lineTo(centre + QPointF(0, 4.5));
    diamond.lineTo(centre + QPointF(-3.6, 0));
    diamond.closeSubpath();
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1));
    painter.setBrush(Theme::accent());
    painter.drawPath(diamond);
}

// Draws the part of a waveform over `frame` that lies between x `from` and `to`: the bars of
// that stretch only, so a long sound costs what shows of it.
void paintWaveformSlice(WaveformView& waveform, QPainter& painter, const QRectF& frame, double from,
                        double to) {
    waveform.paintBetween(painter, frame, from, to);
}

}  // namespace

ClipView::MenuHook& ClipView::menuHook() {
    // One hook shared by all clips, handed out by reference so that a provider can assign it. It
    // is an empty function until then, and calling an empty std::function throws, so test it
    // first.
    static MenuHook hook;
    return hook;
}

ClipView::ClipView(ProjectEditor& editor, Changed changed)
    : editor_(editor), face_(std::make_unique<ClipFaceCache>()) {
    // The three strips each hold a copy of this callback with a pointer to this view, which is why
    // the view can't be copied or moved. The counter goes up before the owner is told, so a
    // repaint made from the callback already sees the old face as outdated.
    auto report = [this, changed = std::move(changed)] {
        ++faceGeneration_;
        if (changed) changed(clip_.id);
    };
    filmstrip_ = std::make_unique<FilmstripView>(report);
    waveform_ = std::make_unique<WaveformView>(report);
    soundStrip_ = std::make_unique<WaveformView>(report);
}

// Defined here because the header only declares the strip and cache types, and unique_ptr needs
// them complete to delete them.
ClipView::~ClipView() = default;

void ClipView::setClip(const Clip& clip, const Track& track, std::size_t trackIndex) {
    // Of the track, the face shows only its kind and whether it is the main one.
    const bool sameLook = clip == clip_ && track.kind == track_.kind && track.isMain == track_.isMain &&
                          trackIndex == trackIndex_;
    const bool hadSoundStrip = showsSoundStrip_;
    const double hadLaneHeight = laneHeight_;
    // Moving leaves the member in an unspecified state, so it is cleared below before new points
    // may be made.
    const std::vector<AudioMix::Point> hadGainPoints = std::move(gainPoints_);
    // The members are set before the strips get their values, so a report raised while they take
    // them names the new clip.
    clip_ = clip;
    track_ = track;
    trackIndex_ = trackIndex;
    laneHeight_ = getLaneHeight(track);
    const LayerContent& content = clip.layer.content;
    showsSoundStrip_ = false;
    gainPoints_.clear();
    if (const auto* image = content.get<LayerContent::Image>()) {
        FilmstripView::Values values{image->assetID, 0, 1, clip.duration, false};
        filmstrip_->setValues(values);
    } else if (const auto* video = content.get<LayerContent::Video>()) {
        filmstrip_->setValues(FilmstripView::valuesOf(clip, video->assetID, true));
        // The asset is looked up only for an audible video on the main track. An unknown asset
        // gives no sound strip.
        if (track.isMain && clip.volume > 0) {
            const std::optional<Asset> asset = AssetFiles::shared().lookupAsset(video->assetID);
            showsSoundStrip_ = asset && asset->hasAudio;
        }
        if (showsSoundStrip_) {
            soundStrip_->setValues(
                {video->assetID, clip.trimIn, clip.computeSourceDuration(), Theme::green()});
        }
    } else if (const auto* audio = content.get<LayerContent::Audio>()) {
        waveform_->setValues(
            {audio->assetID, clip.trimIn, clip.computeSourceDuration(), Theme::green()});
        if (clip.duck) {
            std::vector<AudioMix::Span> spans;
            // Voice spans come from the editor and not from this clip alone, so the gain points
            // can change while the clip compares equal. That is why they take part in the
            // comparison below.
            for (const auto& span : editor_.getVoiceSpans(clip))
                spans.push_back({span.start, span.end});
            gainPoints_ = AudioMix::makeGainPoints(clip, spans, clip.duration);
        }
    }
    // An unchanged clip keeps its generation, and with it the laid out texts and the kept
    // pictures, so calling setClip again with the same values stays cheap.
    if (!sameLook || laneHeight_ != hadLaneHeight || hadSoundStrip != showsSoundStrip_ ||
        hadGainPoints != gainPoints_)
        ++faceGeneration_;
}

int ClipView::stackingOrder(bool selected) const {
    if (dragStart) return 10;
    return selected ? 1 : 0;
}

double ClipView::width(double pps) const {
    // A very short clip, or one zoomed far out, keeps a minimum width, so its painted width can be
    // more than its duration at this scale.
    return std::max(pps * clip_.duration, TimelineGeometry::minClipWidth);
}

double ClipView::height() const {
    return laneHeight_ - 2 * TimelineGeometry::clipInset;
}

QString ClipView::chipText() const {
    QString name = QString::fromStdString(clip_.layer.name);
    if (!clip_.layer.content.is<LayerContent::Video>()) return name;
    // A ramp wins over a constant speed: a clip with both shows "ramp" and no factor. At speed 1
    // the name stands alone.
    if (clip_.speedRamp) return name + QStringLiteral(" · ramp");
    if (clip_.speed != 1) return name + QStringLiteral(" · ×") + formatNumber(clip_.speed, 3);
    return name;
}

void ClipView::paint(QPainter& painter, const QRectF& frame, double from, double to, double pps,
                     bool selected) {
    paintLayers(painter, frame, from, to, pps, selected, allLayers);
}

void ClipView::paintLayers(QPainter& painter, const QRectF& frame, double from, double to,
                           double pps, bool selected, unsigned layers) {
    // isValid refuses a frame whose width or height is zero or negative; the finite tests keep
    // infinities and NaN out of the painter.
    if (!frame.isValid() || !std::isfinite(frame.left()) || !std::isfinite(frame.width())) return;
    // What shows of the clip: its frame cut a little outside the stretch drawn, so that the
    // numbers stay small and the cut edges, with their corners, stay out of sight.
    const double margin = 2 * TimelineGeometry::clipRadius;
    // With a frame from 0 to 10000 and a stretch from 4000 to 5000, the shape runs from 4000 minus
    // the margin to 5000 plus the margin. A clip wholly outside ends up with right below left and
    // is not drawn.
    const double left = std::max(frame.left(), from - margin);
    const double right = std::min(frame.right(), to + margin);
    if (!(right > left)) return;
    const QRectF shown(left, frame.top(), right - left, frame.height());
    const QColor colour = getTrackColor(track_.kind);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    unsigned content = layers & (bodyLayer | textLayer);
    // The body cut by kept masks where the mapping allows (see ClipBodyMask), else under the
    // rounded clip path.
    if (content & bodyLayer) {
        ClipBodyMask& masked = ClipBodyMask::shared();
        if (QPainter* body = masked.begin(painter, shown, TimelineGeometry::clipRadius)) {
            // paintContent and its helpers read layers_ to know what to draw, so it must be set
            // before each call. Here the body alone goes to the mask's painter, and clearing its
            // bit afterwards keeps it from being painted twice.
            layers_ = bodyLayer;
            paintContent(*body, frame, masked.covered(), from, to);
            masked.finish(painter);
            content &= ~unsigned(bodyLayer);
        }
    }
    if (content) {
        layers_ = content;
        // The inner save confines the clip region to the content. The badge drawn later reaches
        // left of the frame and would be cut by it.
        painter.save();
        // Texts keep 4 points or more inside the frame, clear of the corners' rounding.
        if (content == textLayer)
            painter.setClipRect(shown, Qt::IntersectClip);
        else
            painter.setClipPath(makeSquircle(shown, TimelineGeometry::clipRadius), Qt::IntersectClip);
        paintContent(painter, frame, shown, from, to);
        painter.restore();
    }
    // Set back for the next paint, since layers_ is a member and outlives this call.
    layers_ = allLayers;
    if (!(layers & marksLayer)) {
        painter.restore();
        return;
    }

    // The outline inside the frame.
    const double line = selected ? 2 : 1;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selected ? QColor(Qt::white) : withOpacity(colour, 0.6), line));
    // A pen is centred on its path, so the path moves in by half the line to keep the stroke
    // inside the frame. The selected line, 2 wide, moves in by 1 and its radius shrinks by 1 to
    // stay parallel to the edge.
    painter.drawPath(makeSquircle(shown.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                                  TimelineGeometry::clipRadius - line / 2));

    // The transition badge across the cut at the leading edge, on the main track only.
    if (clip_.transition && track_.isMain && frame.left() >= from - badgeSize &&
        frame.left() <= to + badgeSize) {
        // For a frame starting at 100 the badge covers 91 to 106, so 6 of its 15 lie over the
        // clip. helpAt uses the same numbers.
        const QRectF badge(frame.left() - badgeShift, frame.center().y() - badgeSize / 2, badgeSize,
                           badgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::violet());
        painter.drawEllipse(badge);
        paintTimelineSymbol(painter, "rectangle.righthalf.inset.filled.arrow.right", badge.center(),
                            10, Qt::white);
    }

    paintMarks(painter, frame, from, to, pps);

    if (selected) {
        for (const double x : {frame.left(), frame.right() - trimHandleWidth}) {
            // Each handle is tested alone, because on a long clip one end can be in view while the
            // other is far away.
            if (x + trimHandleWidth < from || x > to) continue;
            const QRectF handle(x, frame.top(), trimHandleWidth, frame.height());
            painter.fillPath(makeSquircle(handle, 3), Qt::white);
            painter.fillPath(
                makeCapsule(QRectF(handle.center().x() - 1, handle.center().y() - 7, 2, 14)),
                Theme::backgroundDeep());
        }
    }
    painter.restore();
}

void ClipView::paintFace(QPainter& painter, const QRectF& frame, double from, double to,
                         double pps, bool selected) {
    // Tested here too, because the cache gets the frame before paint could refuse it.
    if (!frame.isValid() || !std::isfinite(frame.left()) || !std::isfinite(frame.width())) return;
    // The generation goes along with the request so that pictures from an older look are not taken
    // for current ones. When the cache returns false, the clip is painted directly.
    if (!face_->paint(painter, *this, frame, from, to, pps, selected, faceGeneration_))
        paint(painter, frame, from, to, pps, selected);
}

std::size_t ClipView::faceBytes() const {
    return face_->bytes();
}

void ClipView::dropFace() {
    face_->clear();
}

void ClipView::paintContent(QPainter& painter, const QRectF& frame, const QRectF& shown,
                            double from, double to) {
    const LayerContent& content = clip_.layer.content;
    const QColor colour = getTrackColor(track_.kind);
    // At 1000 points per second a clip of 9000 seconds is 9 million wide, past the limit, and gets
    // its tint and chip without strips.
    const bool detailed = frame.width() <= detailLimit;
    const auto name = [&] { return QString::fromStdString(clip_.layer.name); };
    const bool body = layers_ & bodyLayer, texts = layers_ & textLayer;
    auto gradient = [&](QColor a, QColor b) {
        if (!body) return;
        // The gradient spans the whole frame though only the shown part is filled, so the colours
        // stay put on the clip while the view scrolls.
        QLinearGradient fill(frame.topLeft(), frame.topRight());
        fill.setColorAt(0, a);
        fill.setColorAt(1, b);
        painter.fillRect(shown, fill);
    };

    if (content.is<LayerContent::Image>() || content.is<LayerContent::Video>()) {
        if (body) painter.fillRect(shown, withOpacity(colour, 0.35));
        if (body && detailed) filmstrip_->paint(painter, frame);
        if (body && showsSoundStrip_ && detailed) {
            // The lowest 16 points of the frame. The backing is cut to what shows, but the
            // waveform gets the full strip so that its bars keep their place along the clip.
            const QRectF strip(frame.left(), frame.bottom() - soundStripHeight, frame.width(),
                               soundStripHeight);
            painter.fillRect(strip.intersected(shown), QColor::fromRgbF(0, 0, 0, 0.45f));
            paintWaveformSlice(*soundStrip_, painter, strip, from, to);
        }
        // Comes last, so the chip's capsule lies over the filmstrip and the sound strip.
        paintChip(painter, frame, from, false);
        return;
    }
    if (content.is<LayerContent::Audio>()) {
        if (body) painter.fillRect(shown, withOpacity(colour, 0.28));
        if (body && detailed) {
            paintWaveformSlice(*waveform_, painter, frame, from, to);
            if (clip_.duck) LevelLine{gainPoints_, clip_}.paint(painter, frame);
        }
        paintChip(painter, frame, from, true);
        return;
    }
    if (const auto* words = content.get<LayerContent::Caption>()) {
        if (body) painter.fillRect(shown, withOpacity(colour, 0.5));
        if (!texts) return;
        const QFont& font = timelineTextFont(10, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.8f));
        const QRectF box = textBox(frame);
        if (box.width() <= 0 || box.right() < from) return;
        // The words are joined only when the memo is out of date. labelText_ also serves the
        // labels below, in another font; a clip takes one of these branches at a time, and
        // changing its content raises the generation.
        const ElidedText& line = elided(labelText_, font, box.width(), [&] {
            QString joined;
            for (const CaptionWord& word : words->words) {
                if (!joined.isEmpty()) joined += QLatin1Char(' ');
                joined += QString::fromStdString(word.text);
            }
            return joined;
        });
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, line.text);
        return;
    }
    if (const auto* title = content.get<LayerContent::Text>()) {
        if (body) painter.fillRect(shown, withOpacity(colour, 0.55));
        paintLabel(painter, frame, from, "textformat", [&] {
            QString line = QString::fromStdString(title->text);
            // The label is a single line, so line breaks in the title become spaces.
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return line;
        });
        return;
    }
    if (content.is<LayerContent::DesignRef>()) {
        gradient(withOpacity(Theme::violet(), 0.6), withOpacity(Theme::blue(), 0.5));
        paintLabel(painter, frame, from, "paintbrush.pointed.fill", name);
        return;
    }
    if (content.is<LayerContent::SceneRef>()) {
        gradient(withOpacity(Theme::cyan(), 0.55), withOpacity(Theme::violet(), 0.55));
        paintLabel(painter, frame, from, "cube.transparent.fill", name);
        return;
    }
    if (const auto* block = content.get<LayerContent::Block>()) {
        gradient(withOpacity(Theme::pink(), 0.55), withOpacity(Theme::violet(), 0.5));
        paintLabel(painter, frame, from, "rectangle.3.group.fill", [&] {
            return text(getTitle(block->kind)) + QStringLiteral(" · ") +
                   QString::fromStdString(block->getSummary());
        });
        return;
    }
    // Whatever kind was not handled above ends here, with its own symbol and the layer's name;
    // groups and adjustments get a fainter tint.
    const bool grouped =
        content.is<LayerContent::Group>() || content.is<LayerContent::Adjustment>();
    if (body) painter.fillRect(shown, withOpacity(colour, grouped ? 0.4 : 0.5));
    paintLabel(painter, frame, from, content.getSymbolName(), name);
}

template <typename Source>
const ClipView::ElidedText& ClipView::elided(ElidedText& memo, const QFont& font, double room,
                                             Source source) const {
    // The memo is keyed by generation and room, not by font, so one memo must not serve two fonts
    // within a generation, and source may depend on the clip alone. Setting room to -1 forces the
    // next step, as callers pass only positive rooms.
    if (memo.generation != faceGeneration_) {
        memo.whole = source();
        memo.wholeAdvance = QFontMetricsF(font).horizontalAdvance(memo.whole);
        memo.generation = faceGeneration_;
        memo.room = -1;
    }
    if (memo.room != room) {
        // A text 80 wide is taken whole at a room of 100 or 120 without being measured again; at
        // 60 it is elided and the shorter text measured, since paintChip sizes its capsule by that
        // advance.
        if (memo.wholeAdvance <= room) {
            memo.text = memo.whole;
            memo.advance = memo.wholeAdvance;
        } else {
            const QFontMetricsF metrics(font);
            memo.text = metrics.elidedText(memo.whole, Qt::ElideRight, room);
            memo.advance = metrics.horizontalAdvance(memo.text);
        }
        memo.room = room;
    }
    return memo;
}

template <typename Title>
void ClipView::paintLabel(QPainter& painter, const QRectF& frame, double from,
                          std::string_view symbol, Title title) const {
    const QFont& font = timelineTextFont(10.5, QFont::DemiBold);
    const double symbolEm = 13;
    const QRectF box = textBox(frame);
    if (box.width() <= 0 || box.right() < from) return;
    if (!(layers_ & textLayer)) return;  // the symbol is a glyph too
    paintTimelineSymbol(painter, symbol, QPointF(box.left() + symbolEm / 2, box.center().y()),
                        symbolEm, Qt::white);
    // The text starts 18 right of the box, after the symbol and a gap of 5. A frame 40 wide leaves
    // it 6, while at 34 nothing is left and the symbol stands alone. From here on the name hides
    // the textBox function.
    const QRectF textBox = box.adjusted(symbolEm + 5, 0, 0, 0);
    if (textBox.width() <= 0) return;
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     elided(labelText_, font, textBox.width(), title).text);
}

void ClipView::paintChip(QPainter& painter, const QRectF& frame, double from, bool top) const {
    const QFont& font = timelineTextFont(9.5, QFont::DemiBold);
    // Takes off 4 outside the chip and 5 inside it on both sides. In a frame 100 wide the text
    // gets 82, so the widest chip runs from 4 to 96; at 18 or less there is no chip.
    const double room = std::min(frame.width(), textLimit) - 8 - 10;
    if (room <= 0 || frame.left() + 4 + room + 10 < from) return;
    const QRectF& shown = frame;
    const ElidedText& label = elided(chipText_, font, room, [&] { return chipText(); });
    if (label.text.isEmpty()) return;
    const double w = label.advance + 10;
    const double h = QFontMetricsF(font).height() + 4;
    const QRectF chip(shown.left() + 4, top ? shown.top() + 4 : shown.bottom() - 4 - h, w, h);
    // The capsule belongs to the body and its text to the text layer, so with split layers this
    // method runs twice and must reach the same size both times. The memo gives it the same
    // advance.
    if (layers_ & bodyLayer) painter.fillPath(makeCapsule(chip), QColor::fromRgbF(0, 0, 0, 0.5f));
    if (!(layers_ & textLayer)) return;
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(chip, Qt::AlignCenter, label.text);
}

void ClipView::paintMarks(QPainter& painter, const QRectF& frame, double from, double to,
                          double pps) {
    const double w = frame.width(), h = frame.height();
    if (clip_.keyframes) {
        for (const ClipKeyframe& keyframe : *clip_.keyframes) {
            // Keyframe times count from the clip's start: at 50 points per second, time 2 in a
            // frame starting at 100 lands on x 200. The slack of 8 keeps a diamond whose centre is
            // just outside the stretch.
            const double x = frame.left() + pps * keyframe.time;
            if (!std::isfinite(x) || x < from - 8 || x > to + 8) continue;
            // Centred on the keyframe's time, 10 above the clip's bottom edge.
            paintDiamond(painter, QPointF(x, frame.top() + h - 10));
        }
    }
    const double in = clip_.motionIn != MotionPreset::none ? clip_.getMotionInDuration() : 0;
    if (in > 0) {
        // Half a second at 100 points per second makes a ramp 50 wide, but in a clip 30 wide it
        // stops at 30. A preset of none counts as no motion whatever its duration.
        const double span = std::min(pps * in, w);
        if (frame.left() <= to && frame.left() + span >= from)
            MotionRamp{true}.draw(painter, QRectF(frame.left(), frame.top(), span, h));
    }
    const double out = clip_.motionOut != MotionPreset::none ? clip_.getMotionOutDuration() : 0;
    if (out > 0) {
        const double span = std::min(pps * out, w);
        if (frame.right() - span <= to && frame.right() >= from)
            MotionRamp{false}.draw(painter, QRectF(frame.right() - span, frame.top(), span, h));
    }
    if (clip_.speedRamp && w <= detailLimit) {
        // The graph gets the whole frame, with the stretch counted from the frame's left edge and
        // not in the painter's x.
        SpeedGraph{*clip_.speedRamp}.draw(painter, frame, from - frame.left(), to - frame.left());
    }
}

void ClipView::paintReadout(QPainter& painter, const QRectF& frame,
                            const ClipReadout& readout) const {
    if (readout.clipID != clip_.id) return;
    static const QFont font = timelineTextFont(11, QFont::DemiBold);
    const double w =
        QFontMetricsF(font).horizontalAdvance(QString::fromStdString(readout.text)) + 14;
    // The pill lines up with the edge it reports on. For a clip from 100 to 300 and a pill 60
    // wide, its centre is at 130, or at 270 for the end.
    const double left = readout.atEnd ? frame.right() - w : frame.left();
    paintReadoutPill(painter, readout.text, QPointF(left + w / 2, frame.top() - 24 + 10));
}

std::optional<ClipKeyframe> ClipView::keyframeAt(QPointF local, double pps) const {
    if (!clip_.keyframes) return std::nullopt;
    const double half = TimelineGeometry::keyframeBox / 2;
    // Must match the height at which paintMarks puts the diamonds, or clicks would miss them.
    const double cy = height() - 10;
    // The last drawn stands on top.
    for (auto it = clip_.keyframes->rbegin(); it != clip_.keyframes->rend(); ++it) {
        const double cx = pps * it->time;
        if (std::abs(local.x() - cx) <= half && std::abs(local.y() - cy) <= half) return *it;
    }
    return std::nullopt;
}

QString ClipView::helpAt(QPointF local, double pps) const {
    const int fps = editor_.getProject().timeline.fps;
    // The first match wins, and the layer's name is the fallback. The out motion is tested before
    // the in motion, so where both cover a short clip the out text shows, just as its ramp is
    // painted on top.
    if (const auto keyframe = keyframeAt(local, pps))
        return QStringLiteral("Keyframe · ") + timeText(keyframe->time, fps);
    const double w = width(pps), h = height();
    if (clip_.transition && track_.isMain && local.x() < badgeSize - badgeShift &&
        std::abs(local.y() - h / 2) <= badgeSize / 2)
        return text(getTitle(clip_.transition->kind));
    const double out = clip_.motionOut != MotionPreset::none ? clip_.getMotionOutDuration() : 0;
    // In a clip 200 wide at 100 points per second, an out motion of half a second answers from x
    // 150 on. The width is capped as in paintMarks.
    if (out > 0 && local.x() >= w - std::min(pps * out, w))
        return QStringLiteral("Out: ") + text(getTitle(clip_.motionOut)) + QStringLiteral(" · ") +
               timeText(out, fps);
    const double in = clip_.motionIn != MotionPreset::none ? clip_.getMotionInDuration() : 0;
    if (in > 0 && local.x() <= std::min(pps * in, w))
        return QStringLiteral("In: ") + text(getTitle(clip_.motionIn)) + QStringLiteral(" · ") +
               timeText(in, fps);
    // The speed curve takes no clicks; its help shows near the curve.
    if (clip_.speedRamp && w > 0) {
        const SpeedGraph graph{*clip_.speedRamp};
        // The ramp is evaluated at the fraction of the width under the pointer, and the help shows
        // within 4 points above or below the curve.
        const double y = graph.yOf(clip_.speedRamp->evaluateSpeed(local.x() / w), h);
        if (std::abs(local.y() - y) <= 4) {
            const auto& points = clip_.speedRamp->points;
            // minmax_element returns the end iterator for an empty list, which must not be read,
            // so this case leaves first.
            if (points.empty()) return QStringLiteral("Speed ramp");
            const auto [low, high] =
                std::minmax_element(points.begin(), points.end(),
                                    [](const auto& a, const auto& b) { return a.speed < b.speed; });
            return QStringLiteral("Speed ramp · ×") + formatNumber(low->speed, 2) +
                   QStringLiteral(" to ×") + formatNumber(high->speed, 2);
        }
    }
    return QString::fromStdString(clip_.layer.name);
}

void ClipView::click(Qt::KeyboardModifiers modifiers) {
    std::set<Uuid> selected = editor_.getSelectedClips();
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // erase returns how many ids it removed; zero means the clip was not selected, so it is
        // added.
        if (!selected.erase(clip_.id)) selected.insert(clip_.id);
    } else {
        selected = {clip_.id};
    }
    editor_.setSelectedClips(std::move(selected));
}

void ClipView::doubleClick() {
    // The same condition under which the context menu offers "Edit in Design".
    if (clip_.layer.content.is<LayerContent::Audio>() || clip_.layer.isTextLayer()) return;
    editor_.editInDesign(clip_.id);
}

void ClipView::clickKeyframe(const ClipKeyframe& keyframe) {
    editor_.setSelectedClips({clip_.id});
    MontagePlayer& player = editor_.getPlayer();
    player.pause();
    // Turns the keyframe's time within the clip into timeline time: 1.5 in a clip starting at 12
    // seeks to 13.5. If the sum is not finite the playhead stays, though the clip is already
    // selected and playback paused.
    const double time = clip_.start + keyframe.time;
    if (std::isfinite(time)) player.seek(time);
}

}  // namespace pelmora
