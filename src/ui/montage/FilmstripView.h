#pragma once
// The strip of small frames inside a timeline clip: tiles max(0.6 × height, 24) points wide
// side by side, each showing the source frame at its middle (or the clip's picture), filling
// the tile; a tile whose frame has not come yet shows the first frame, else a faint white
// placeholder. The clip view owns one per clip, gives it the clip's values and calls `paint`;
// frames load on workers whenever the asset, trim, length, speed or tile count change, and
// `changed` is called on the main thread as each arrives.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QRectF>

#include "model/Clip.h"
#include "model/Uuid.h"

class QPainter;

namespace pelmora {

class FilmstripView {
public:
    static constexpr double kTileShare = 0.6;
    static constexpr double kMinTileWidth = 24;
    static constexpr double kPlaceholderOpacity = 0.05;
    static constexpr int kPictureSize = 160;

    struct Values {
        Uuid assetID;
        double trimIn = 0;    // seconds into the source
        double speed = 1;     // source seconds per timeline second (a ramp's average)
        double duration = 0;  // timeline seconds
        bool isVideo = true;  // else a picture
        bool operator==(const Values&) const = default;
    };
    // The values of a clip: its trim, its average speed, its duration.
    static Values valuesOf(const Clip& clip, const Uuid& assetID, bool isVideo);

    explicit FilmstripView(std::function<void()> changed = {});
    ~FilmstripView();
    FilmstripView(const FilmstripView&) = delete;
    FilmstripView& operator=(const FilmstripView&) = delete;

    void setValues(const Values& values);
    const Values& values() const { return values_; }

    static double tileWidth(double height);
    static int tileCount(double width, double height);
    // The source time shown by each of n tiles.
    static std::vector<double> sourceTimes(const Values& values, int count);
    // What the frames are loaded for: the asset, trim, duration, average speed and tile count.
    static std::string loadKey(const Values& values, int count);

    // Draws the strip over `rect` (starting a load when its key changed).
    void paint(QPainter& painter, const QRectF& rect);
    // Starts loading the frames for `count` tiles unless they are loaded or loading already (a
    // picture's one frame serves any count). Until the new frames come, each tile shows the
    // frame of the load before that stood at its place.
    void load(int count);
    // The frames arrived so far, by tile.
    std::map<int, QImage> frames() const;

private:
    // The picture scaled to fill a tile of `pixels`, kept for the next tile that shows it.
    const QImage& scaledTile(const QImage& picture, QSize pixels);

    struct State;
    std::shared_ptr<State> state_;
    Values values_;
    // What the frames were last loaded for: a paint at the same values and count starts nothing.
    Values loadedValues_;
    int loadedCount_ = -1;
    std::string key_;
    qint64 scaledSource_ = 0;
    QImage scaled_;
};

}  // namespace pelmora
