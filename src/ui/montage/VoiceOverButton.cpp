/*
 * Mirrors the voice recorder in a toolbar button. A click only asks the recorder to toggle; the
 * button changes when one of the recorder's three signals runs follow, which copies the state into
 * members. Measuring and painting read those copies, not the recorder, so the width and the
 * picture agree between two updates.
 */
#include "ui/montage/VoiceOverButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "editor/VoiceRecorder.h"
#include "model/Timecode.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// Shared by sizeHint and paintEvent, which must agree: the idle width is 9 + 13 + 9 = 31, and the
// elapsed text starts at 9 + 13 + 6 = 28.
constexpr double voiceSymbolSide = 13;
constexpr double voiceLabelGap = 6;
constexpr double voicePadding = 9;
constexpr double failureMarkRadius = 3.5;

const QFont& elapsedFont() {
    static const QFont font = makeFixedDigitsFont(11.5, QFont::DemiBold);
    return font;
}

}  // namespace

VoiceOverButton::VoiceOverButton(ProjectEditor& editor, QWidget* parent)
    : QAbstractButton(parent), editor_(editor), recorder_(VoiceRecorder::of(editor)) {
    setObjectName(QStringLiteral("voiceOverButton"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { recorder_.toggle(editor_); });
    connect(&recorder_, &VoiceRecorder::isRecordingChanged, this, [this] { follow(); });
    connect(&recorder_, &VoiceRecorder::elapsedChanged, this, [this] { follow(); });
    connect(&recorder_, &VoiceRecorder::lastFailureChanged, this, [this] { follow(); });
    // Picks up a recording or failure that was there before the button was built.
    follow();
}

QString VoiceOverButton::elapsedText() const {
    return recording_ ? QString::fromStdString(formatTimecode(elapsed_)) : QString();
}

void VoiceOverButton::follow() {
    const bool recording = recorder_.readIsRecording();
    const double elapsed = recorder_.readElapsed();
    // Must run before the members are overwritten, because elapsedText still formats the old time
    // here. Elapsed signals that leave the text at "0:07" then cause no new layout.
    const bool resized = recording != recording_ ||
                         (recording && elapsedText() != QString::fromStdString(formatTimecode(elapsed)));
    recording_ = recording;
    elapsed_ = elapsed;
    const QString help = QString::fromUtf8(recording_ ? stopHelp : recordHelp);
    setAccessibleName(help);
    // After a start that failed, the microphone's reason shows with the help.
    const std::string& failure = recorder_.lastFailure();
    // A failure text still held by the recorder is not shown while a recording runs.
    failed_ = !recording_ && !failure.empty();
    if (failed_) {
        QString reason = QString::fromStdString(failure);
        // Indexing the first letter is valid because failed_ implies a reason that is not empty.
        reason[0] = reason[0].toUpper();
        // The size is passed along because a string_view need not end in a null character.
        const QString why = QString::fromUtf8(VoiceRecorder::startFailedMessage.data(),
                                              int(VoiceRecorder::startFailedMessage.size())) +
                            QStringLiteral(": ") + reason + QStringLiteral(".");
        setToolTip(help + QStringLiteral("\n") + why);
        setAccessibleDescription(why);
    } else {
        setToolTip(help);
        setAccessibleDescription({});
    }
    // Only a new width concerns the layout, but the repaint is unconditional: the failure mark can
    // come or go at the same width.
    if (resized) updateGeometry();
    update();
}

QSize VoiceOverButton::sizeHint() const {
    double width = 2 * voicePadding + voiceSymbolSide;
    if (recording_) width += voiceLabelGap + QFontMetricsF(elapsedFont()).horizontalAdvance(elapsedText());
    return {int(std::ceil(width)), buttonHeight};
}

void VoiceOverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps the capsule 28 high and centred if a layout makes the button taller: at a height of
    // 36, 4 come off the top and 4 off the bottom.
    const QRectF box = QRectF(rect()).adjusted(0, (height() - buttonHeight) / 2.0, 0,
                                               -(height() - buttonHeight) / 2.0);
    if (recording_) p.fillPath(makeCapsule(box), withAlpha(Theme::red(), 0.16));
    else if (isDown()) p.fillPath(makeCapsule(box), whiteAt(0.08));
    const QColor colour = recording_ ? Theme::red() : Theme::textPrimary();
    const QRectF symbol(voicePadding, box.center().y() - voiceSymbolSide / 2, voiceSymbolSide,
                        voiceSymbolSide);
    drawSymbol(p, symbolName(), symbol, colour);
    if (failed_) {
        const QPointF mark = symbol.topRight() + QPointF(1, 1);
        p.setPen(QPen(Theme::background(), 1.5));
        p.setBrush(Theme::red());
        p.drawEllipse(mark, failureMarkRadius, failureMarkRadius);
    }
    if (!recording_) return;
    p.setFont(elapsedFont());
    p.setPen(Theme::red());
    // The rectangle reaches past the button's right edge, which does no harm to left-aligned text
    // that sizeHint has made room for.
    p.drawText(QRectF(symbol.right() + voiceLabelGap, box.top(), box.width(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, elapsedText());
}

}  // namespace pelmora
