/*
 * Paints the shared picture thumbnails, tool tiles, dock and brand swatches, and loads the
 * pictures behind them. Picture files and fetched bytes are decoded on the global thread pool, and
 * the results are posted back to the main thread, where a QPointer tells whether the widget still
 * lives and a round number tells whether the result is still wanted. The dock compares its height
 * with what labelled buttons need and switches its buttons between full and compact together. The
 * swatches copy the brand kit's first colours and copy them again when the kit changes.
 */
#include "ui/shell/SharedViews.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SoftShadow.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "render/AssetImageCache.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

QColor sharedWhite(double alpha) {
    return whiteAt(alpha);
}
QColor sharedColour(const RGBA& c) {
    return toQColor(c);
}

// The picture fitted or filled into the box, centred.
void drawPicture(QPainter& p, const QImage& image, const QRectF& box, ContentMode mode) {
    // Sizes are compared in logical units, hence the division by the pixel ratio. A 200 x 100
    // picture in a 100 x 100 box has ratios 0.5 and 1: fit takes 0.5 and shows 100 x 50, fill
    // takes 1 and shows 200 x 100, clipped to the box.
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    if (size.isEmpty() || box.isEmpty()) return;
    const double sx = box.width() / size.width(), sy = box.height() / size.height();
    const double scale = mode == ContentMode::fit ? std::min(sx, sy) : std::max(sx, sy);
    const QSizeF shown = size * scale;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (mode == ContentMode::fill) p.setClipRect(box, Qt::IntersectClip);
    p.drawImage(QRectF(box.center() - QPointF(shown.width(), shown.height()) / 2, shown), image);
    p.restore();
}

// Decodes bytes into a picture at most `maxSide` on its longer side (never enlarged), within
// Qt's allocation limit. Null when the bytes are not a picture.
QImage decodeScaled(const std::string& bytes, double maxSide) {
    // The array borrows the bytes without copying them, which holds because the reader is finished
    // before this function returns; the image it gives owns its pixels.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the picture as its orientation data says. A quarter turn swaps width and height but
    // leaves the longer length the same, so the scale worked out below still fits.
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && !natural.isEmpty()) {
        const double longer = std::max(natural.width(), natural.height());
        if (longer > maxSide) {
            const double scale = maxSide / longer;
            // A 4000 x 1000 picture with a limit of 360 is read at 360 x 90. The floor of 1 keeps
            // a very thin picture, such as 10000 x 10, from rounding to an empty size.
            reader.setScaledSize(QSize(std::max(1, int(std::lround(natural.width() * scale))),
                                       std::max(1, int(std::lround(natural.height() * scale)))));
        }
    }
    return reader.read();
}

}  // namespace

// --- AssetThumb ------------------------------------------------------------------------------

AssetThumb::AssetThumb(Asset asset, ContentMode mode, QWidget* parent)
    : QWidget(parent), asset_(std::move(asset)), mode_(mode) {}

// Only a new id starts a load, and only while visible; a hidden thumbnail waits for `showEvent`.
// Other changes to the same asset just repaint. The old picture is kept until the new load
// answers.
void AssetThumb::setAsset(Asset asset) {
    const bool other = asset.id != asset_.id;
    asset_ = std::move(asset);
    update();
    if (other && isVisible()) load();
}

void AssetThumb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // `loadedFor_` is empty before the first load, which counts as different, so the first show
    // loads. Showing the same asset again does not.
    if (loadedFor_ != asset_.id) load();
}

void AssetThumb::load() {
    const std::uint64_t round = ++round_;
    loadedFor_ = asset_.id;
    QPointer<AssetThumb> self(this);
    loadAssetThumbnail(this, asset_.id, maxPixelSize, [self, round](std::optional<QImage> picture) {
        // A newer asset's load supersedes this one.
        if (!self || self->round_ != round) return;
        self->image_ = picture ? std::move(*picture) : QImage();
        self->update();
        emit self->loaded();
    });
}

void AssetThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawAssetThumb(p, rect(), asset_, image_, mode_);
}

void loadAssetThumbnail(QObject* context, const Uuid& id, double maxSide,
                        std::function<void(std::optional<QImage>)> done) {
    // The guard travels through the worker but is tested only on the main thread, just before the
    // call. Tested on the worker, it would leave time for the context to be destroyed before
    // `done` runs. The call is posted to the application object, which does not depend on the
    // context; if the context is gone, `done` is dropped uncalled.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, id, maxSide, done = std::move(done)]() mutable {
        std::optional<QImage> picture = loadAssetImage(id, maxSide);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), picture = std::move(picture)]() mutable {
                if (guard) done(std::move(picture));
            },
            Qt::QueuedConnection);
    });
}

void drawAssetThumb(QPainter& p, const QRectF& box, const Asset& asset, const QImage& picture,
                    ContentMode mode) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (asset.kind == AssetKind::audio) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, withAlpha(Theme::violet(), 0.6));
        gradient.setColorAt(1, withAlpha(Theme::blue(), 0.5));
        p.fillRect(box, gradient);
        drawSymbol(p, "waveform", QRectF(box.center() - QPointF(11, 11), QSizeF(22, 22)), Qt::white);
    } else if (!picture.isNull()) {
        drawPicture(p, picture, box, mode);
    } else {
        p.fillRect(box, sharedWhite(0.04));
    }
    p.restore();
}

// --- RemoteThumb -----------------------------------------------------------------------------

RemoteThumb::RemoteThumb(std::optional<QUrl> url, ContentMode mode, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), mode_(mode), spinner_(new QTimer(this)) {
    // Twelve steps of 80 ms make one turn in 0.96 s. The timer is not started here; `paintEvent`
    // does that when it finds no picture.
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        spin_ = (spin_ + 1) % 12;
        update();
    });
    load();
}

void RemoteThumb::setUrl(std::optional<QUrl> url) {
    if (url == url_) return;
    url_ = std::move(url);
    load();
}

// Starting a load makes every earlier one stale: the fetch is cancelled, and the raised round
// drops results from pool jobs that are already running. Without an address it stops there, leaves
// the shown picture alone and does not emit `loaded`.
void RemoteThumb::load() {
    const std::uint64_t round = ++round_;
    call_.cancel();
    if (!url_) return;
    if (url_->isLocalFile()) {
        const std::filesystem::path file = url_->toLocalFile().toStdString();
        QPointer<RemoteThumb> self(this);
        QThreadPool::globalInstance()->start([self, round, file] {
            std::optional<QImage> picture = loadImageFile(file, maxPixelSize);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, round, picture = std::move(picture)]() mutable {
                    if (self) self->store(picture ? std::move(*picture) : QImage(), round);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    HttpRequest request;
    request.url = url_->toString(QUrl::FullyEncoded).toStdString();
    request.timeout = timeout_;
    request.maxAnswerBytes = maxBytes;
    call_ = HttpClient::shared().send(std::move(request), this, [this, round](HttpResult result) {
        if (round != round_) return;
        // A failed fetch, or an error status, keeps the picture shown.
        if (!result.ok() || result.get().status >= 400) {
            emit loaded();
            return;
        }
        decode(std::move(result).get().body, round);
    });
}

// The bytes are moved into the job, so they live as long as the decoding does. The round goes
// along unchanged, so an address set while decoding still wins.
void RemoteThumb::decode(std::string bytes, std::uint64_t round) {
    QPointer<RemoteThumb> self(this);
    QThreadPool::globalInstance()->start([self, round, bytes = std::move(bytes)] {
        // The icon service answers SVG, which no image reader of Qt's takes from bytes.
        QImage picture = looksLikeSvg(bytes) ? drawSvgData(bytes, maxPixelSize)
                                             : decodeScaled(bytes, maxPixelSize);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, round, picture = std::move(picture)]() mutable {
                if (self) self->store(std::move(picture), round);
            },
            Qt::QueuedConnection);
    });
}

// The file path and the web path both end here, on the main thread. A null image is stored as
// well, and the next paint then starts the spinner.
void RemoteThumb::store(QImage image, std::uint64_t round) {
    // An answer for an earlier address never replaces the newer one's.
    if (round != round_) return;
    image_ = std::move(image);
    update();
    emit loaded();
}

bool RemoteThumb::isSpinning() const { return spinner_->isActive(); }

// A hidden widget is not painted, so `paintEvent` could not stop the timer; the first paint after
// showing starts it again if there is still no picture.
void RemoteThumb::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    spinner_->stop();
}

// Painting also runs the spinner's timer: it is stopped once there is a picture and started while
// there is none.
void RemoteThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (!image_.isNull()) {
        spinner_->stop();
        drawPicture(p, image_, box, mode_);
        return;
    }
    if (!spinner_->isActive()) spinner_->start();
    p.fillPath(makeSquircle(box, 8), sharedWhite(0.04));
    // A small indeterminate spinner: twelve spokes, the leading one brightest.
    const QPointF centre = box.center();
    for (int i = 0; i < 12; ++i) {
        const double angle = (i * 30.0) * M_PI / 180;
        // The age counts steps behind the leading spoke, from 0 to 11; adding 12 keeps the
        // remainder from going negative. With `spin_` at 2, spoke 2 has age 0 and alpha 0.75,
        // spoke 1 has age 1 and 0.695, and spoke 3 has age 11 and 0.145.
        const int age = (spin_ - i + 12) % 12;
        p.setPen(QPen(sharedWhite(0.75 - age * 0.055), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(std::sin(angle), -std::cos(angle)) * 4,
                   centre + QPointF(std::sin(angle), -std::cos(angle)) * 7.5);
    }
}

// --- ToolTile --------------------------------------------------------------------------------

namespace {

constexpr double tileWidth = 86;
constexpr double tileSide = 52;
constexpr double tileTop = 8;  // room above for the badge and the hover scale

const QFont& tileTitleFont() {
    static const QFont font = makeInterfaceFont(11, QFont::Medium);
    return font;
}

}  // namespace

std::vector<QColor> ToolTile::defaultGradient() { return {Theme::blue(), Theme::violet()}; }

ToolTile::ToolTile(const QString& title, std::string symbol, std::function<void()> action,
                   std::optional<QString> badge, std::vector<QColor> gradient, QWidget* parent)
    : QAbstractButton(parent),
      symbol_(std::move(symbol)),
      badge_(std::move(badge)),
      gradient_(std::move(gradient)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

// Leaves room for two title lines: 8 + 52 + 7 = 67 plus twice the line spacing, the same distances
// `paintEvent` uses.
QSize ToolTile::sizeHint() const {
    const QFontMetricsF m(tileTitleFont());
    return {static_cast<int>(tileWidth),
            static_cast<int>(std::ceil(tileTop + tileSide + 7 + 2 * m.lineSpacing()))};
}

QRectF ToolTile::tileRect() const { return {(width() - tileSide) / 2, tileTop, tileSide, tileSide}; }

// Starts from the current value and not from 0, so entering while the tile is still fading back
// does not make it jump. From 0.4, t = 0.5 gives 0.4 + 0.6 * 0.5 = 0.7. `leaveEvent` works the
// same way towards 0.
void ToolTile::enterEvent(QEnterEvent* event) {
    const double from = hover_;
    Motion::animate(this, "hover", std::chrono::milliseconds(250), Motion::Curve::easeOut,
                    [this, from](double t) {
                        hover_ = from + (1 - from) * t;
                        update();
                    });
    QAbstractButton::enterEvent(event);
}

void ToolTile::leaveEvent(QEvent* event) {
    const double from = hover_;
    Motion::animate(this, "hover", std::chrono::milliseconds(250), Motion::Curve::easeOut,
                    [this, from](double t) {
                        hover_ = from * (1 - t);
                        update();
                    });
    QAbstractButton::leaveEvent(event);
}

void ToolTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect();
    p.save();
    // Scaling about the tile's centre grows it evenly. At full hover 52 becomes 54.6, and the
    // badge's top, 31 above the centre, moves to 32.55, which is 6.55 above the resting tile and
    // within the 8 kept free there.
    const double scale = 1 + 0.05 * hover_;
    p.translate(tile.center());
    p.scale(scale, scale);
    p.translate(-tile.center());

    const QPainterPath shape = makeSquircle(tile, 15);
    p.fillPath(shape, sharedWhite(0.05 + 0.05 * hover_));
    // Two nested outlines under the odd-even rule leave only the ring between them, 1 wide.
    // Filling that ring lets the border carry a gradient and stay wholly inside the tile.
    QPainterPath band = shape;
    band.addPath(makeSquircle(tile.adjusted(1, 1, -1, -1), 14));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, QBrush(Theme::strokeGradient()));

    // The symbol as a shape, so its gradient and glow follow the glyph.
    if (const auto glyph = findSymbolGlyph(symbol_)) {
        QFont font = makeSymbolFont(20);
        font.setWeight(QFont::DemiBold);
        const char32_t codepoint = *glyph;
        QPainterPath icon;
        icon.addText(0, 0, font, QString::fromUcs4(&codepoint, 1));
        const QRectF bounds = icon.boundingRect();
        icon.translate(tile.center() - bounds.center());
        const QColor first = gradient_.empty() ? Theme::blue() : gradient_.front();
        const QString key = QStringLiteral("tile:") + QString::fromStdString(symbol_);
        // The resting and hovered shadows cross-fade: at a hover of 0.25 the first is drawn at
        // 0.75 of the opacity and the second at 0.25. At either end the invisible one is skipped.
        // The opacity is set back afterwards, or the symbol itself would be faded too.
        const double base = p.opacity();
        if (hover_ < 1) {
            p.setOpacity(base * (1 - hover_));
            drawSoftShadow(p, key, icon, withAlpha(first, 0.6), 5);
        }
        if (hover_ > 0) {
            p.setOpacity(base * hover_);
            drawSoftShadow(p, key, icon, withAlpha(first, 0.6), 9);
        }
        p.setOpacity(base);
        const QRectF placed = icon.boundingRect();
        QLinearGradient fill(placed.topLeft(), placed.bottomRight());
        const int n = static_cast<int>(gradient_.size());
        // The colours are spread evenly: three land at 0, 0.5 and 1. A single one goes at 0, which
        // avoids dividing by n - 1 = 0.
        for (int i = 0; i < n; ++i) fill.setColorAt(n > 1 ? double(i) / (n - 1) : 0, gradient_[i]);
        if (n == 0) fill.setColorAt(0, Theme::blue());
        p.fillPath(icon, fill);
    }

    if (badge_) {
        QFont font = makeInterfaceFont(7.5, QFont::Black);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        const QString text = badge_->toUpper();
        const QFontMetricsF m(font);
        const QSizeF size(m.horizontalAdvance(text) + 8, m.height() + 4);
        // The pill's right edge stays 8 past the tile, so longer text grows to the left. The
        // colour is picked from the badge as given, not from the upper-case text.
        const QRectF pill(tile.right() + 8 - size.width(), tile.top() - 5, size.width(), size.height());
        p.fillPath(makeCapsule(pill), *badge_ == "AI" ? Theme::accent() : Theme::green());
        p.setFont(font);
        p.setPen(Theme::backgroundDeep());
        p.drawText(pill, Qt::AlignCenter, text);
    }
    p.restore();

    const QFontMetricsF m(tileTitleFont());
    const QRectF titleBox(0, tile.bottom() + 7, width(), 2 * m.lineSpacing() + 1);
    p.setFont(tileTitleFont());
    p.setPen(Theme::textPrimary());
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

// --- DockButton ------------------------------------------------------------------------------

DockButton::DockButton(const QString& label, std::string symbol, bool selected, bool highlight,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), selected_(selected), highlight_(highlight) {
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(60, fullHeight);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void DockButton::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void DockButton::setHighlight(bool highlight) {
    highlight_ = highlight;
    update();
}

void DockButton::setCompact(bool compact) {
    // The dock calls this for its buttons at each resize; returning early spares an unchanged
    // button a new size and repaint.
    if (compact == compact_) return;
    compact_ = compact;
    setFixedSize(60, compact ? compactHeight : fullHeight);
    update();
}

QRectF DockButton::symbolFrame() const {
    // Alone, the symbol sits in the middle of the button.
    return {(width() - 42) / 2.0, compact_ ? (height() - 32) / 2.0 : 0, 42, 32};
}

void DockButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DockButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DockButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A button whose view is not built yet is dimmed; its help says so.
    if (!isEnabled()) p.setOpacity(0.4);
    // Selected wins over highlight, and highlight over hover, so a selected button does not react
    // to the pointer. Shadow and border stay transparent unless it is selected, and the alpha
    // checks below then skip drawing them.
    QColor symbolColour = Theme::textSecondary(), fill = Qt::transparent, border = Qt::transparent,
           shadow = Qt::transparent, labelColour = Theme::textSecondary();
    if (selected_) {
        symbolColour = Theme::accent();
        fill = withAlpha(Theme::accent(), 0.16);
        border = withAlpha(Theme::accent(), 0.55);
        shadow = withAlpha(Theme::accent(), 0.35);
        labelColour = Theme::textPrimary();
    } else if (highlight_) {
        symbolColour = Theme::textPrimary();
        fill = sharedWhite(0.08);
    } else if (hovered_) {
        fill = sharedWhite(0.06);
    }
    const QRectF frame = symbolFrame();
    const QPainterPath shape = makeSquircle(frame, 11);
    if (shadow.alpha() > 0) drawSoftShadow(p, QStringLiteral("dock"), shape, shadow, 8);
    p.fillPath(shape, fill);
    if (border.alpha() > 0) {
        QPainterPath band = shape;
        band.addPath(makeSquircle(frame.adjusted(1, 1, -1, -1), 10));
        band.setFillRule(Qt::OddEvenFill);
        p.fillPath(band, border);
    }
    QFont symbolFont = makeSymbolFont(15);
    if (selected_) symbolFont.setWeight(QFont::DemiBold);
    if (const auto glyph = findSymbolGlyph(symbol_)) {
        const char32_t codepoint = *glyph;
        p.setFont(symbolFont);
        p.setPen(symbolColour);
        p.drawText(frame, Qt::AlignCenter, QString::fromUcs4(&codepoint, 1));
    }
    if (compact_) return;
    // One line, shrinking down to 0.8 of its size to fit.
    QFont font = makeInterfaceFont(9.5, selected_ ? QFont::DemiBold : QFont::Medium);
    // In a room of 60, a label 66 wide is scaled by about 0.91. One 100 wide would need 0.6, is
    // held at 0.8, and has its end elided.
    const double room = width();
    const double natural = QFontMetricsF(font).horizontalAdvance(text());
    if (natural > room) font = makeInterfaceFont(9.5 * std::max(0.8, room / natural),
                                                 selected_ ? QFont::DemiBold : QFont::Medium);
    p.setFont(font);
    p.setPen(labelColour);
    p.drawText(QRectF(0, frame.bottom() + 3, width(), height() - frame.bottom() - 3),
               Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room));
}

// --- ToolDock --------------------------------------------------------------------------------

ToolDock::ToolDock(QWidget* content, QWidget* footer, QWidget* parent)
    : QWidget(parent), content_(content), footer_(footer) {
    setFixedWidth(dockWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(1);
    if (content) column->addWidget(content, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addStretch(1);
    if (footer) column->addWidget(footer, 0, Qt::AlignHCenter);
}

void ToolDock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Theme::drawCardBackground(p, rect(), 18);
}

// Aims at the same answer whichever way the buttons are shown: each compact one adds back the 50 -
// 36 = 14 it saves, so five add 70. Measured as they stand, compact buttons would lower the
// answer, which could bring the labels back and make the dock flip between the two.
int ToolDock::labelledHeight() const {
    // Margins 8 + 8, the gap of 4 above the stretch, then the content and the footer.
    int height = 8 + 8 + 4;
    for (QWidget* part : {content_, footer_}) {
        if (!part) continue;
        const QList<DockButton*> buttons = part->findChildren<DockButton*>();
        int own = part->sizeHint().height();
        for (const DockButton* button : buttons)
            if (button->isCompact()) own += DockButton::fullHeight - DockButton::compactHeight;
        height += own;
    }
    return height;
}

void ToolDock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Decided once for content and footer, so labels show in both or in neither. A height that
    // just fits keeps the labels.
    const bool compact = height() < labelledHeight();
    for (QWidget* part : {content_, footer_}) {
        if (!part) continue;
        for (DockButton* button : part->findChildren<DockButton*>()) button->setCompact(compact);
    }
}

// --- BrandSwatches ---------------------------------------------------------------------------

BrandSwatches::BrandSwatches(AppModel& app, std::function<void(RGBA)> apply, QWidget* parent)
    : QWidget(parent), app_(app), apply_(std::move(apply)) {
    setCursor(Qt::PointingHandCursor);
    connect(&app_.getBrand(), &BrandStore::kitChanged, this, &BrandSwatches::follow);
    follow();
}

// Runs once from the constructor and again at each kit change. With no colours the widget hides
// itself. The number of swatches may have changed, so the layout is told to ask for `sizeHint`
// again.
void BrandSwatches::follow() {
    const auto all = app_.getBrand().getKit().colors;
    colors_.assign(all.begin(), all.begin() + std::min<std::size_t>(all.size(), shown));
    setVisible(!colors_.empty());
    updateGeometry();
    update();
}

// Centred down the height the row gives the swatches.
QRectF BrandSwatches::swatchRect(int index) const {
    return {index * (side + gap), std::max(0.0, (height() - side) / 2), side, side};
}

QSize BrandSwatches::sizeHint() const {
    const int n = static_cast<int>(colors_.size());
    // Six swatches need 6 * 16 + 5 * 3 = 111. Zero is handled apart, since the gap term would make
    // the width -3.
    return {n == 0 ? 0 : static_cast<int>(n * side + (n - 1) * gap), static_cast<int>(side)};
}

void BrandSwatches::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < static_cast<int>(colors_.size()); ++i) {
        const QRectF box = swatchRect(i);
        QPainterPath circle;
        circle.addEllipse(box);
        p.fillPath(circle, sharedColour(colors_[i]));
        QPainterPath ring = circle;
        ring.addEllipse(box.adjusted(1, 1, -1, -1));
        ring.setFillRule(Qt::OddEvenFill);
        p.fillPath(ring, sharedWhite(0.18));
    }
}

// A release in a gap applies nothing. The return follows the call directly because applying a
// colour may lead to a kit change, and `follow` would then replace `colors_` under the loop.
void BrandSwatches::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < static_cast<int>(colors_.size()); ++i)
        if (swatchRect(i).contains(event->position())) {
            if (apply_) apply_(colors_[i]);
            return;
        }
}

// Each swatch has its own help text, found by position. Passing the swatch's rectangle makes the
// text go away when the pointer leaves that swatch. In a gap the text is hidden, and returning
// true keeps the base class from handling the event as well.
bool BrandSwatches::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < static_cast<int>(colors_.size()); ++i)
            if (swatchRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   "Brand color " + QString::fromStdString(colors_[i].makeHexString()),
                                   this, swatchRect(i).toAlignedRect());
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace pelmora
