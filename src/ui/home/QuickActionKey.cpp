/*
 * Paints one quick start as a button and performs it on the application model when clicked. The
 * texts, colours and symbol are looked up from the action; the constructor stores the title as the
 * button's text, and paintEvent reads it back from there. The title is drawn before the subtitle
 * because the height that drawWrapped answers decides where the subtitle begins. The pressed,
 * hovered and focused looks come from the widget's own state at each paint.
 */
#include "ui/home/QuickActionKey.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include "appmodel/AppModel.h"
#include "appmodel/QuickStartTiles.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/frame/QuickStart.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

QString tileText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lays `text` out in at most `lines` lines of the box's width, the last one elided; answers
// the height used.
double drawWrapped(QPainter& p, const QString& text, const QFont& font, const QRectF& box,
                   int lines) {
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    double y = box.top();
    int made = 0;
    while (made < lines) {
        QTextLine line = layout.createLine();
        // The text is used up before the allowed number of lines, so the height answered covers
        // only the lines made.
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        ++made;
        // On the last allowed line with text still left over, everything from that line's start is
        // drawn as one string and elided. With two lines and a text that needs three, the second
        // line ends in an ellipsis.
        if (made == lines && line.textStart() + line.textLength() < text.size()) {
            const QString rest = text.mid(line.textStart());
            p.drawText(QPointF(box.left(), y + metrics.ascent()),
                       metrics.elidedText(rest, Qt::ElideRight, box.width()));
            break;
        }
        // The layout only finds the line breaks. The drawing goes by y, so the line's own position
        // stays at the origin.
        line.setPosition(QPointF(0, 0));
        p.drawText(QPointF(box.left(), y + metrics.ascent()),
                   text.mid(line.textStart(), line.textLength()).trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    // The height of the box plays no part here: `lines` alone limits how far down the text goes.
    return made * metrics.lineSpacing();
}

}  // namespace

QuickActionKey::QuickActionKey(QuickStart action, AppModel& app, QWidget* parent)
    : QAbstractButton(parent), action_(action) {
    setObjectName("tile-" + tileText(getRawValue(action)));
    setText(tileText(getTitle(action)));
    setAccessibleName(text());
    setAccessibleDescription(tileText(getSubtitle(action)));
    setToolTip(tileText(getSubtitle(action)));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The tile is reached with Tab but takes no focus from a click, so clicking doesn't bring up
    // the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(tileWidth, tileHeight);
    // The handler keeps this plain pointer, so the model must outlive the tile.
    AppModel* model = &app;
    connect(this, &QAbstractButton::clicked, this,
            [model, action] { QuickStarts::perform(action, *model); });
}

void QuickActionKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto colors = getColors(action_);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, toQColor(colors[0]));
    gradient.setColorAt(1, toQColor(colors[1]));
    const QPainterPath shape = makeSquircle(box, radius);
    p.fillPath(shape, gradient);
    // Hover lifts the tile a little, a press sinks it.
    if (isDown()) {
        // The press is tested before the hover, since a tile pressed with the mouse is usually
        // under the pointer as well.
        p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.18));
    } else if (underMouse()) {
        p.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.10));
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85), 2));
        p.drawPath(makeSquircle(box.adjusted(1, 1, -1, -1), radius - 1));
    }
    constexpr double inset = 11;
    drawSymbol(p, getSymbol(action_), QRectF(inset, inset, 24, 24), Qt::white);
    const QFont title = makeInterfaceFont(12.5, QFont::DemiBold);
    const QFont subtitle = makeInterfaceFont(10.5, QFont::Normal);
    // The box is 113 wide after its half-pixel inset, which leaves 113 - 22 = 91 for the texts.
    const double textWidth = box.width() - 2 * inset;
    // A long title takes two lines; the subtitle follows it.
    p.setPen(Qt::white);
    p.setFont(title);
    // The title starts at 44, below the symbol's end at 35. With one line of height h the subtitle
    // starts at 45 + h, with two at 45 + 2h.
    const double titleHeight = drawWrapped(p, text(), title, QRectF(inset, 44, textWidth, 34), 2);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.82));
    p.setFont(subtitle);
    drawWrapped(p, tileText(getSubtitle(action_)), subtitle,
                QRectF(inset, 44 + titleHeight + 1, textWidth, 30), 2);
}

}  // namespace pelmora
