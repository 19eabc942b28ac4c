/*
 * Builds the panel that adds text clips to the project, and the tiles that preview each preset
 * style. A tile works out its font and colour once, when constructed, and only fits them to its
 * width when painting. Clicks go straight to the editor, which receives the sample text, a style
 * and a fixed length.
 */
#include "ui/montage/TextClipsPanel.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "render/FillPainter.h"
#include "render/TextLayout.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/PanelRows.h"
#include "ui/montage/ScriptToVideoBox.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {

namespace {

// Tiles use this fixed canvas instead of the project's format, so a preset looks the same in any
// project.
constexpr double presetCanvasSide = 300;
constexpr double presetFontScale = 0.6;

}  // namespace

// --- TextPresetTile ----------------------------------------------------------------------------

TextPresetTile::TextPresetTile(const TextCombo& combo, QWidget* parent)
    : QAbstractButton(parent), combo_(combo) {
    const TextStyle style = combo_.style(Size{presetCanvasSide, presetCanvasSide});
    font_ = resolveFont(style, presetFontScale).font;
    colour_ = toQColor(style.fill.getSolidColor());
    // The length is passed along, so the conversion doesn't rely on a terminating null.
    const QString text = QString::fromUtf8(combo_.text.data(), qsizetype(combo_.text.size()));
    setText(text);
    setAccessibleName(text);
    setObjectName(QString::fromUtf8(combo_.id.data(), qsizetype(combo_.id.size())));
    setFixedHeight(tileHeight);
    setCursor(Qt::PointingHandCursor);
    // Clicking a tile leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void TextPresetTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.1f, 0.12f, 0.24f));
    p.drawRoundedRect(box, 8, 8);
    // One line, shrunk to fit the tile's width down to 0.4 of its size.
    QFont font = font_;
    // A tile 120 wide leaves 108 for text. A sample 180 wide is scaled by 0.6; one 400 wide would
    // need 0.27, is held at 0.4 and runs past the room. The lower bound of 1 keeps the room
    // positive on a very narrow tile.
    const double room = std::max(1.0, box.width() - 12);
    const double natural = QFontMetricsF(font).horizontalAdvance(text());
    if (natural > room) {
        const double shrink = std::max(minimumShrink, room / natural);
        // The size is cut down to whole pixels, 40 × 0.6 giving 24, and kept at 1 or more because
        // Qt rejects a pixel size of 0.
        font.setPixelSize(std::max(1, int(font.pixelSize() * shrink)));
    }
    p.setFont(font);
    p.setPen(colour_);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

// --- TextClipsPanel ----------------------------------------------------------------------------

TextStyle TextClipsPanel::defaultStyle() {
    // Outline and highlight are switched off outright, so other defaults in TextStyle wouldn't
    // change what "Add text" makes.
    TextStyle style;
    style.weight = FontWeight::black;
    style.size = 140;
    style.strokeColor.reset();
    style.strokeWidth = 0;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

TextClipsPanel::TextClipsPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("textClipsPanel"));
    QVBoxLayout* rows = MontagePanelHost::makeRows(this);
    QWidget* add = PanelRows::primary(QStringLiteral("Add text"), 34, [this] {
        editor_.addTextClip(std::string(addedText), defaultStyle(), clipLength);
    }, this);
    addText_ = PanelRows::buttonOf(add);
    rows->addWidget(add);
    scriptBox_ = new ScriptToVideoBox(editor_, this);
    rows->addWidget(scriptBox_);
    rows->addWidget(new SectionTitle(QStringLiteral("Styles"), std::nullopt, this));
    auto* grid = new QWidget(this);
    AdaptiveGrid* cells = AdaptiveGrid::fixed(2, {8, 8}, grid);
    for (const TextCombo& combo : TextCombo::all()) {
        auto* tile = new TextPresetTile(combo, grid);
        // The lambda and the tile both hold a reference to the combo, so the list behind
        // TextCombo::all() has to outlive the panel. The project's size is read at the click, so a
        // format changed since then counts.
        connect(tile, &QAbstractButton::clicked, this, [this, &combo] {
            const std::string sample(combo.text);
            editor_.addTextClip(sample, combo.style(editor_.getProject().format.size), clipLength);
        });
        cells->addWidget(tile);
        tiles_.push_back(tile);
    }
    rows->addWidget(grid);
    rows->addWidget(PanelRows::hint(
        QStringLiteral("Tip: select a text clip in the timeline to edit its font, outline and "
                       "animation on the right."),
        this));
}

}  // namespace pelmora
