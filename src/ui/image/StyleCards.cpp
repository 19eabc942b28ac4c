/*
 * Holds the table of styles and paints a card for each. A card keeps its own copy of its preset,
 * takes its text and object name from it, and fixes its size once from the measured name. Painting
 * uses the same side, gap and caption font as the measuring, so the name fits in the space
 * reserved under the square. The prompts are only stored here; a card reports its style through
 * presetID().
 */
#include "ui/image/StyleCards.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// The space between the square and its name, used by both sizeHint() and paintEvent(); the two
// must agree or the name is cut off.
constexpr int cardNameGap = 5;
constexpr double cardRadius = 10;
// The side of the square box the symbol is drawn in, at the middle of the card.
constexpr double cardSymbolSize = 24;

// The platform's standard named colours the cards use.
QColor styleOrange() { return QColor::fromRgbF(1.0f, 0.584f, 0.0f); }
QColor stylePink() { return QColor::fromRgbF(1.0f, 0.176f, 0.333f); }
QColor stylePurple() { return QColor::fromRgbF(0.686f, 0.322f, 0.871f); }
QColor styleCyan() { return QColor::fromRgbF(0.196f, 0.678f, 0.902f); }
QColor styleMint() { return QColor::fromRgbF(0.0f, 0.78f, 0.745f); }
QColor styleGray() { return QColor::fromRgbF(0.557f, 0.557f, 0.576f); }
QColor styleYellow() { return QColor::fromRgbF(1.0f, 0.8f, 0.0f); }
QColor styleRed() { return QColor::fromRgbF(1.0f, 0.231f, 0.188f); }
QColor styleBrown() { return QColor::fromRgbF(0.635f, 0.518f, 0.369f); }

}  // namespace

// The list is built on first use and shared by reference afterwards. Each entry needs at least one
// colour, because painting takes the first and the last; a colour between them would not be drawn.
// The id also ends up in the card's object name, "style-3d" for example, so it should stay unique.
const std::vector<StylePreset>& StylePreset::all() {
    static const std::vector<StylePreset> presets = {
        {"none", "None", "circle.slash",
         {QColor::fromRgbF(0.078f, 0.098f, 0.2f), QColor::fromRgbF(0.055f, 0.071f, 0.157f)}, ""},
        {"3d", "Animation 3D", "cube", {styleOrange(), stylePink()},
         "Redraw this image as a high-quality 3D animated film still, soft global illumination, "
         "expressive, same composition."},
        {"anime", "Anime", "sparkles", {stylePink(), stylePurple()},
         "Redraw this image in a detailed Japanese anime style, clean line art, vibrant cel "
         "shading, same composition."},
        {"watercolor", "Aquarelle", "drop", {styleCyan(), styleMint()},
         "Repaint this image as a delicate watercolor painting on textured paper, same "
         "composition."},
        {"sketch", "Sketch", "pencil.and.scribble", {styleGray(), whiteAt(0.6)},
         "Turn this image into a graphite pencil sketch with cross-hatching, same composition."},
        {"pop", "Pop art", "circle.hexagongrid", {styleYellow(), styleRed()},
         "Turn this image into bold pop art with halftone dots and flat saturated colors, same "
         "composition."},
        {"cyber", "Cyberpunk", "bolt",
         {QColor::fromRgbF(0.133f, 0.827f, 0.933f), QColor::fromRgbF(0.545f, 0.361f, 0.965f)},
         "Restyle this image as neon cyberpunk at night, magenta and cyan lights, same "
         "composition."},
        {"scrap", "Scrapbooking", "scissors", {styleBrown(), styleOrange()},
         "Restyle this image as a paper cut-out scrapbook collage with tape and textures, same "
         "composition."},
        {"engraving", "Gravure", "seal", {QColor(Qt::black), styleGray()},
         "Turn this image into a vintage black ink engraving illustration, fine line work, same "
         "composition."},
        {"clay", "Claymation", "hand.raised", {styleOrange(), styleYellow()},
         "Recreate this image as a claymation scene made of modeling clay, same composition."},
    };
    return presets;
}

StyleCard::StyleCard(const StylePreset& preset, QWidget* parent)
    : QAbstractButton(parent), preset_(preset) {
    // The text must be set before the size is fixed at the end, as sizeHint() measures it.
    setText(QString::fromStdString(preset_.name));
    setAccessibleName(text());
    setObjectName(QString::fromStdString("style-" + preset_.id));
    setCursor(Qt::PointingHandCursor);
    // A click on a card leaves the keyboard focus where it was, and Tab passes the cards by.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

// A name wider than the square widens the whole widget. Measures are rounded up so that no part of
// a pixel is lost: a name 80.2 wide gives 81, and a caption 13.4 high gives 74 + 5 + 14 = 93.
QSize StyleCard::sizeHint() const {
    const QFontMetricsF metrics(Theme::caption());
    const int labelWidth = int(std::ceil(metrics.horizontalAdvance(text())));
    return {std::max(cardSide, labelWidth),
            cardSide + cardNameGap + int(std::ceil(metrics.height()))};
}

void StyleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the square when the name is the wider part: in a widget 90 wide it starts at x = 8.
    const QRectF card((width() - cardSide) / 2.0, 0, cardSide, cardSide);
    QPainterPath shape;
    shape.addRoundedRect(card, cardRadius, cardRadius);
    // Runs corner to corner, so the first colour sits at the top left and the last at the bottom
    // right.
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, preset_.colors.front());
    fill.setColorAt(1, preset_.colors.back());
    p.fillPath(shape, fill);
    // Half the symbol's size is taken off the centre to find the box's corner: in a card 74 wide
    // the centre is 37, so the box covers 25 to 49 both ways.
    const QRectF symbolBox(card.center() - QPointF(cardSymbolSize / 2, cardSymbolSize / 2),
                           QSizeF(cardSymbolSize, cardSymbolSize));
    drawSymbol(p, preset_.symbol, symbolBox, Qt::white);
    p.setFont(Theme::caption());
    p.setPen(Theme::textSecondary());
    // The name gets the full widget width, not the square's, and whatever height is left under the
    // gap.
    p.drawText(QRectF(0, cardSide + cardNameGap, width(), height() - cardSide - cardNameGap),
               Qt::AlignHCenter | Qt::AlignTop, text());
}

}  // namespace pelmora
