#pragma once
// One clip of one track as the timeline paints it: its content by the kind of its layer (a
// filmstrip, a waveform with its level line, a tinted label or a gradient), the outline of its
// selection, the transition badge of the main track, the marks of its keyframes, motions and
// speed ramp, the trim handles of a selected clip and the readout of a drag; and what its
// clicks, double clicks, help and menu do. The timeline's strip owns one per clip and keeps
// it across repaints, so its filmstrip and waveform load once and report when data arrives.
//
// The strip gives the clip's frame in the painter's coordinates, in doubles; the clip draws
// only over the stretch of x it is given, so a clip far wider than the screen costs no more.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "editor/EditorTools.h"
#include "model/Timeline.h"
#include "sound/AudioMix.h"

class QPainter;

namespace pelmora {

class ProjectEditor;
class ClipFaceCache;
class FilmstripView;
class WaveformView;

class ClipView {
public:
    static constexpr double trimHandleWidth = 9;
    static constexpr double soundStripHeight = 16;
    // The badge sits across the cut: 9 to the left of the clip's leading edge.
    static constexpr double badgeShift = 9;
    static constexpr double badgeSize = 15;
    // Past this width the filmstrip and waveform are left out (tint only): nobody sees a
    // picture strip of millions of points.
    static constexpr double detailLimit = 8.0e6;

    // Called with the clip's id when its filmstrip or waveform gets data to show.
    using Changed = std::function<void(const Uuid& clipID)>;
    // The clip's context menu, installed by whoever provides it; none by default.
    using MenuHook = std::function<void(ProjectEditor& editor, const Uuid& clipID, QPoint global)>;
    static MenuHook& menuHook();

    ClipView(ProjectEditor& editor, Changed changed);
    ~ClipView();
    ClipView(const ClipView&) = delete;
    ClipView& operator=(const ClipView&) = delete;

    // The clip as the lane found it in its track; reloads its strips when their source moved.
    void setClip(const Clip& clip, const Track& track, std::size_t trackIndex);

    const Clip& clip() const { return clip_; }
    const Track& track() const { return track_; }
    std::size_t trackIndex() const { return trackIndex_; }
    double laneHeight() const { return laneHeight_; }

    // --- Drag state of the move and trim drags ---
    std::optional<std::pair<double, std::size_t>> dragStart;  // (start, track)
    QSizeF dragOffset;
    std::optional<double> liveStart;
    std::optional<Clip> trimStart;

    // 10 while dragged, 1 when selected, else 0.
    int stackingOrder(bool selected) const;
    // w = max(pps × duration, 6), h = lane height − 6.
    double width(double pps) const;
    double height() const;
    // Whether the video's sound strip shows: main track, asset known with sound, volume > 0.
    bool showsSoundStrip() const { return showsSoundStrip_; }
    const FilmstripView& filmstrip() const { return *filmstrip_; }
    // The text of the name chip (for a video with its speed).
    QString chipText() const;

    // Paints the clip in `frame` (x in the painter's space), drawing only between x `from`
    // and `to`. The readout is drawn separately, above everything.
    void paint(QPainter& painter, const QRectF& frame, double from, double to, double pps,
               bool selected);
    // The layers of the clip's face, bottom to top: all but the texts; the texts; the outline
    // with the badge, marks and handles. `paint` draws the three in turn. Texts are drawn on
    // the surface itself: their glyphs blend by the colour under them.
    enum FaceLayer : unsigned { bodyLayer = 1, textLayer = 2, marksLayer = 4, allLayers = 7 };
    void paintLayers(QPainter& painter, const QRectF& frame, double from, double to, double pps,
                     bool selected, unsigned layers);
    void paintReadout(QPainter& painter, const QRectF& frame, const ClipReadout& readout) const;
    // Paints what `paint` paints, from the pictures of the clip's face kept since the last
    // change (see ClipFaceCache), else straight.
    void paintFace(QPainter& painter, const QRectF& frame, double from, double to, double pps,
                   bool selected);
    // The bytes the kept pictures of the face hold, and letting them go.
    std::size_t faceBytes() const;
    void dropFace();

    // The keyframe whose 14 × 14 square holds `local` (a point in the clip's frame).
    std::optional<ClipKeyframe> keyframeAt(QPointF local, double pps) const;
    // The help shown over `local`: a diamond's, the badge's, a wedge's, the speed curve's, or
    // the layer's name.
    QString helpAt(QPointF local, double pps) const;

    // --- Actions ---
    // Shift or Ctrl toggles the clip in the selection, else it becomes the only one.
    void click(Qt::KeyboardModifiers modifiers);
    // Opens the clip in design, unless it is a sound or a text.
    void doubleClick();
    // Selects the clip alone, pauses and puts the playhead on the keyframe.
    void clickKeyframe(const ClipKeyframe& keyframe);

private:
    void paintContent(QPainter& painter, const QRectF& frame, const QRectF& shown, double from,
                      double to);
    void paintMarks(QPainter& painter, const QRectF& frame, double from, double to, double pps);
    template <typename Title>
    void paintLabel(QPainter& painter, const QRectF& frame, double from, std::string_view symbol,
                    Title title) const;
    void paintChip(QPainter& painter, const QRectF& frame, double from, bool top) const;

    // A text of the face as the last paint elided it: shaping it again on every paint costs more
    // than drawing it, so it is laid out again only when the clip or the room for it changes.
    // The whole text is measured once per generation: a zoom, which changes the room at every
    // step, elides again only a text that does not fit.
    struct ElidedText {
        std::uint64_t generation = ~std::uint64_t(0);
        double room = -1;
        QString text;
        double advance = 0;
        QString whole;
        double wholeAdvance = 0;
    };
    template <typename Source>
    const ElidedText& elided(ElidedText& memo, const QFont& font, double room, Source source) const;

    ProjectEditor& editor_;
    Clip clip_;
    Track track_;
    std::size_t trackIndex_ = 0;
    double laneHeight_ = 40;
    bool showsSoundStrip_ = false;
    std::vector<AudioMix::Point> gainPoints_;
    std::unique_ptr<FilmstripView> filmstrip_;
    std::unique_ptr<WaveformView> waveform_;
    std::unique_ptr<WaveformView> soundStrip_;
    std::unique_ptr<ClipFaceCache> face_;
    // Bumped whenever what the face shows changes: the clip, its track's look, loaded strips.
    std::uint64_t faceGeneration_ = 0;
    unsigned layers_ = allLayers;  // what the paint under way draws
    mutable ElidedText chipText_, labelText_;
};

}  // namespace pelmora
