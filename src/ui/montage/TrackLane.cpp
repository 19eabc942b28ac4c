/*
 * Paints a lane's background, handles a click on its empty part and turns dropped text into edits.
 * Dragged data is read by items into trimmed lines; drop then maps x to a time and hands each line
 * it recognises to the editor. No state is kept here.
 */
#include "ui/montage/TrackLane.h"

#include <algorithm>
#include <cmath>

#include <QMimeData>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "ui/kit/Theme.h"
#include "ui/montage/TimelineRuler.h"

namespace pelmora {

void TrackLane::paintBackground(QPainter& painter, const Track& track, const QRectF& lane,
                                bool targeted) {
    if (track.isMain) painter.fillRect(lane, QColor::fromRgbF(1, 1, 1, 0.025f));
    if (targeted) {
        QColor cyan = Theme::cyan();
        cyan.setAlphaF(0.08f);
        painter.fillRect(lane, cyan);
    }
}

void TrackLane::clickEmpty(ProjectEditor& editor, double x) {
    editor.setSelectedClips({});
    seekTimelineAt(editor, x);
}

bool TrackLane::carriesItems(const QMimeData& data) {
    return data.hasFormat(QString::fromLatin1(itemsMimeType)) || data.hasText();
}

QStringList TrackLane::items(const QMimeData& data) {
    const QString mime = QString::fromLatin1(itemsMimeType);
    const QString all = data.hasFormat(mime) ? QString::fromUtf8(data.data(mime)) : data.text();
    QStringList lines = all.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Trimming also removes a carriage return and can leave a line empty, so empties are dropped a
    // second time.
    for (QString& line : lines) line = line.trimmed();
    lines.removeAll(QString());
    return lines;
}

void TrackLane::drop(ProjectEditor& editor, const Track& track, const QStringList& items,
                     double x) {
    const double pps = editor.getPixelsPerSecond();
    // At 100 pixels per second, x = 250 gives 2.5 s and x = -30 gives 0. A scale that is zero,
    // negative or not finite gives no usable time, so the whole drop is ignored.
    if (!std::isfinite(pps) || !(pps > 0) || !std::isfinite(x)) return;
    const double time = std::max(x / pps, 0.0);
    const bool onMain = track.isMain;
    const bool onAudio = track.kind == TrackKind::audio;
    for (const QString& item : items) {
        const std::string line = item.toStdString();
        if (line.rfind("asset:", 0) == 0) {
            const std::optional<Uuid> id = Uuid::parse(std::string_view(line).substr(6));
            if (!id) continue;
            const std::optional<Asset> asset = editor.getApp().getLibrary().findAsset(*id);
            if (!asset) continue;
            const bool asOverlay = !onMain && !onAudio && asset->kind != AssetKind::audio;
            editor.addAssetClip(*asset, time, asOverlay);
        } else if (line.rfind("design:", 0) == 0) {
            const std::optional<Uuid> id = Uuid::parse(std::string_view(line).substr(7));
            if (!id) continue;
            // addDesignToVideo takes no time, so the playhead has to be moved first.
            editor.setPlayhead(time);
            editor.addDesignToVideo(*id, !onMain);
        }
    }
}

}  // namespace pelmora
