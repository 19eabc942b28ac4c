/*
 * Builds and paints the head of one timeline row and turns clicks on it into calls on the project
 * editor. setTrack copies the track in, works out the highlight and the colours, and pushes a look
 * into the title and switch buttons, which just store and paint it. A click reads the stored
 * copy's id at the moment it happens, so the same widget can be given another track without new
 * connections. The highlight is worked out in setTrack alone, so a change of selection shows after
 * the next setTrack.
 */
#include "ui/montage/TrackHeader.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include "editor/KeyboardModifiers.h"
#include "editor/ProjectEditor.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TimelineGeometry.h"
#include "ui/montage/TimelineSymbols.h"

namespace pelmora {
namespace {

// A string_view need not end in a zero byte, so the length is passed along.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

// --- TrackTitleButton ----------------------------------------------------------------------

TrackTitleButton::TrackTitleButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TrackTitleButton::setLook(const QString& title, std::string_view symbol, QColor symbolColour,
                               QColor textColour) {
    setText(title);
    symbol_ = std::string(symbol);
    symbolColour_ = symbolColour;
    textColour_ = textColour;
    update();
}

QSize TrackTitleButton::sizeHint() const {
    return {60, 18};
}

void TrackTitleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // em is 11 + 2 = 13, so the symbol is centred at x = 6.5 and the text starts at 19. A button
    // 60 wide leaves 41 for the title; a longer one ends in an ellipsis.
    const double em = TrackHeader::fontSize + 2;
    paintTimelineSymbol(p, symbol_, QPointF(em / 2, height() / 2.0), em, symbolColour_);
    const QFont& font = timelineTextFont(TrackHeader::fontSize, QFont::Medium);
    p.setFont(font);
    p.setPen(textColour_);
    const QRectF box(em + 6, 0, width() - em - 6, height());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, box.width()));
}

// --- TrackSwitchButton ---------------------------------------------------------------------

TrackSwitchButton::TrackSwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(16, 16);
}

void TrackSwitchButton::setLook(std::string_view symbol, QColor colour) {
    symbol_ = std::string(symbol);
    colour_ = colour;
    update();
}

void TrackSwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintTimelineSymbol(p, symbol_, QRectF(rect()).center(), 13, colour_);
}

// --- TrackHeader ---------------------------------------------------------------------------

TrackHeader::TrackHeader(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(spacing);
    title_ = new TrackTitleButton(this);
    hide_ = new TrackSwitchButton(this);
    mute_ = new TrackSwitchButton(this);
    row->addWidget(title_, 1);
    row->addWidget(hide_);
    row->addWidget(mute_);
    hide_->setToolTip(QStringLiteral("Hide track"));
    hide_->setAccessibleName(QStringLiteral("Hide track"));
    mute_->setToolTip(QStringLiteral("Mute"));
    mute_->setAccessibleName(QStringLiteral("Mute"));

    // The clicked signal carries no modifiers, so they are queried here. Shift or Ctrl, or both,
    // passes extend as true.
    connect(title_, &QAbstractButton::clicked, this, [this] {
        const Qt::KeyboardModifiers held = queryKeyboardModifiers();
        const bool extend = held & (Qt::ShiftModifier | Qt::ControlModifier);
        editor_.selectTrackClips(track_.id, extend);
    });
    connect(hide_, &QAbstractButton::clicked, this, [this] { flip(true); });
    connect(mute_, &QAbstractButton::clicked, this, [this] { flip(false); });
}

QString TrackHeader::accessibleTitle(const Track& track) {
    const QString kind = track.isMain ? QStringLiteral("main") : text(getTitle(track.kind)).toLower();
    return QStringLiteral("Select every clip of the ") + kind + QStringLiteral(" track");
}

void TrackHeader::setTrack(const Track& track, std::size_t index) {
    track_ = track;
    index_ = index;
    highlighted_ = editor_.isTrackFullySelected(track);
    setFixedHeight(int(getLaneHeight(track)));

    // Hidden or muted dims the whole row, but a full selection wins for the title: a muted, fully
    // selected track has a primary title beside tertiary switches.
    const bool quiet = track.isHidden || track.isMuted;
    const QColor rowColour = quiet ? Theme::textTertiary() : Theme::textSecondary();
    const QColor titleColour = highlighted_ ? Theme::textPrimary() : rowColour;
    title_->setLook(track.isMain ? QStringLiteral("Main") : text(getTitle(track.kind)),
                    getSymbol(track.kind), getTrackColor(track.kind), titleColour);
    const bool hasClips = !track.clips.empty();
    // A disabled button emits no clicked signal, so an empty track never reaches selectTrackClips.
    title_->setEnabled(hasClips);
    title_->setToolTip(hasClips ? QStringLiteral("Select every clip of this track (Ctrl+Shift+A)")
                                : QStringLiteral("No clip on this track"));
    title_->setAccessibleName(accessibleTitle(track));

    // An invisible switch gives its room in the row to the title, and hideButton() and
    // muteButton() then return null. An audio track, for example, has the mute switch alone.
    hide_->setVisible(hasHideSwitch(track.kind));
    hide_->setLook(track.isHidden ? "eye.slash" : "eye", rowColour);
    mute_->setVisible(hasMuteSwitch(track.kind));
    mute_->setLook(track.isMuted ? "speaker.slash.fill" : "speaker.wave.2", rowColour);
    update();
}

void TrackHeader::flip(bool hidden) {
    // Copied, so the id stays the same even if setTrack replaces track_ while the edit runs.
    const Uuid id = track_.id;
    // A track that has gone from the project changes nothing and leaves no undo entry.
    bool present = false;
    for (const Track& track : editor_.getProject().timeline.tracks) present = present || track.id == id;
    if (!present) return;
    if (hidden)
        editor_.toggleTrackHidden(id);
    else
        editor_.toggleTrackMuted(id);
}

void TrackHeader::paintEvent(QPaintEvent*) {
    // The wash and the bar lie under the child buttons, which paint no background of their own.
    if (!highlighted_) return;
    QPainter p(this);
    QColor wash = Theme::accent();
    wash.setAlphaF(0.12f);
    p.fillRect(rect(), wash);
    p.fillRect(QRectF(0, 0, 2, height()), Theme::accent());
}

}  // namespace pelmora
