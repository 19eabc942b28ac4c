#pragma once
// The shared views that show pictures and offer tools: a library asset's thumbnail, a picture
// from a file or a web address, the gradient tool tiles, the dock buttons and their dock, the
// transparency checkerboard, and the brand kit's colours as small buttons.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include "model/Asset.h"
#include "model/RGBA.h"
#include "platform/net/HttpClient.h"

class QPainter;
class QTimer;
class QVBoxLayout;

namespace pelmora {

class AppModel;

enum class ContentMode { fit, fill };

// Decodes an asset's picture at thumbnail size (at most `maxSide` on its longer side, from the
// shared asset picture cache) on the worker pool, and hands it to `done` on the main thread
// while `context` lives; none when the asset has no picture.
void loadAssetThumbnail(QObject* context, const Uuid& id, double maxSide,
                        std::function<void(std::optional<QImage>)> done);
// Draws an asset's thumbnail in a box: a sound as its gradient and waveform, else the picture
// fitted or filled (a faint fill while there is none).
void drawAssetThumb(QPainter& painter, const QRectF& box, const Asset& asset, const QImage& picture,
                    ContentMode mode);

// A library asset's picture, decoded off the main thread at thumbnail size (from the shared
// asset picture cache); a sound shows its gradient and waveform instead. A picture that
// arrives for an asset shown before never replaces the current one's.
class AssetThumb : public QWidget {
    Q_OBJECT

public:
    static constexpr double maxPixelSize = 320;

    AssetThumb(Asset asset, ContentMode mode, QWidget* parent = nullptr);
    void setAsset(Asset asset);
    const Asset& asset() const { return asset_; }
    bool hasImage() const { return !image_.isNull(); }

signals:
    // A load finished (with or without a picture).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    Asset asset_;
    ContentMode mode_;
    QImage image_;
    std::uint64_t round_ = 0;
    std::optional<Uuid> loadedFor_;
};

// A picture from a file or a web address; a faint rounded placeholder with a spinner until
// there is one (SVG is drawn, found by its content). Web pictures are fetched with a time-out and at most 20 MB, and every picture
// is decoded off the main thread at most 360 px on its longer side. A failed fetch keeps the
// picture shown; bytes that are not a picture clear it (the spinner shows); an answer for an
// earlier address never replaces the newer one's.
class RemoteThumb : public QWidget {
    Q_OBJECT

public:
    static constexpr double maxPixelSize = 360;
    static constexpr std::size_t maxBytes = 20 * 1000 * 1000;
    static constexpr std::chrono::milliseconds defaultTimeout{30'000};

    RemoteThumb(std::optional<QUrl> url, ContentMode mode, QWidget* parent = nullptr);
    void setUrl(std::optional<QUrl> url);
    bool hasImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }
    // The whole transfer's time limit (tests shorten it).
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // The placeholder's spinner is turning (never while hidden).
    bool isSpinning() const;

signals:
    // A load for the current address finished (whatever it gave).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void decode(std::string bytes, std::uint64_t round);
    void store(QImage image, std::uint64_t round);

    std::optional<QUrl> url_;
    ContentMode mode_;
    QImage image_;
    std::uint64_t round_ = 0;
    std::chrono::milliseconds timeout_ = defaultTimeout;
    HttpCall call_;
    int spin_ = 0;
    QTimer* spinner_;
};

// A gradient icon tile of the tool grids, with an optional badge and its title below.
class ToolTile : public QAbstractButton {
    Q_OBJECT

public:
    static std::vector<QColor> defaultGradient();

    ToolTile(const QString& title, std::string symbol, std::function<void()> action,
             std::optional<QString> badge = std::nullopt,
             std::vector<QColor> gradient = defaultGradient(), QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The 52-pt tile, before the hover scale.
    QRectF tileRect() const;
    double hoverProgress() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
    std::optional<QString> badge_;
    std::vector<QColor> gradient_;
    double hover_ = 0;
};

// A button of a workspace's tool dock: a symbol over a short label, or the symbol alone when
// the dock is too short for labels (the label stays its help).
class DockButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int fullHeight = 50;
    static constexpr int compactHeight = 36;

    DockButton(const QString& label, std::string symbol, bool selected, bool highlight,
               std::function<void()> action, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setHighlight(bool highlight);
    bool isHighlight() const { return highlight_; }
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }
    QSize sizeHint() const override { return {60, compact_ ? compactHeight : fullHeight}; }
    // The 42 × 32 frame behind the symbol.
    QRectF symbolFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
    bool selected_;
    bool highlight_;
    bool hovered_ = false;
    bool compact_ = false;
};

// The narrow dock of a workspace: its content at the top, its footer at the bottom, on a card.
class ToolDock : public QWidget {
    Q_OBJECT

public:
    static constexpr int dockWidth = 68;

    ToolDock(QWidget* content, QWidget* footer, QWidget* parent = nullptr);

    // The height its buttons need with their labels.
    int labelledHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
    QWidget* footer_;
};

// The first six colours of the brand kit as small round buttons; a click applies the colour.
class BrandSwatches : public QWidget {
    Q_OBJECT

public:
    static constexpr int shown = 6;
    static constexpr double side = 16;
    static constexpr double gap = 3;

    BrandSwatches(AppModel& app, std::function<void(RGBA)> apply, QWidget* parent = nullptr);
    const std::vector<RGBA>& colors() const { return colors_; }
    QRectF swatchRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow();

    AppModel& app_;
    std::function<void(RGBA)> apply_;
    std::vector<RGBA> colors_;
};

}  // namespace pelmora
