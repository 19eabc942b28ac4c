/*
 * Paints a translucent rounded card holding a gradient symbol, two labels and a row of buttons.
 * The buttons are built from the table in quickStarts, and each hands its position in that table
 * to runQuickStart, which has the editor add an object with a motion already set. The table and
 * the switch in runQuickStart are tied by position alone, so they have to be reordered together.
 */
#include "ui/scene3d/EmptyScene3D.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {

constexpr double emptySymbolSize = 34;

// The symbol in the accent gradient.
class AccentSymbol : public QWidget {
public:
    AccentSymbol(std::string symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) {
        setFixedSize(int(emptySymbolSize + 8), int(emptySymbolSize + 8));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Twice the widget's size with a pixel ratio of 2: the 42 by 42 widget gets an 84 by 84
        // image that is still painted in widget coordinates and stays sharp on dense screens.
        QImage mask(size() * 2, QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(2);
        mask.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is drawn below.
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            drawSymbol(p, symbol_, QRectF(rect()), Qt::white);
            // From here on paint lands only where the symbol already has alpha, so the gradient
            // fill takes the symbol's shape. This relies on the image starting out fully
            // transparent; the white itself is replaced.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient gradient = Theme::accentGradient();
            gradient.setStart(0, 0);
            gradient.setFinalStop(width(), 0);
            p.fillRect(rect(), gradient);
        }
        QPainter painter(this);
        painter.drawImage(rect(), mask);
    }

private:
    std::string symbol_;
};

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference and its
// strings stay valid.
const std::vector<EmptyScene3D::QuickStart>& EmptyScene3D::quickStarts() {
    static const std::vector<QuickStart> starts = {
        {"Spinning crown", "crown.fill"},
        {"3D text", "textformat"},
        {"Cube", "cube.fill"},
    };
    return starts;
}

EmptyScene3D::EmptyScene3D(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    stack->addWidget(new AccentSymbol("cube.transparent", this), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Add something in 3D"), this);
    QFont titleFont = Theme::body();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title);
    auto* lines = new QLabel(
        QStringLiteral("A shape, 3D text, or one of your pictures given depth.\nIt goes into the "
                       "video over everything, with a see-through background."),
        this);
    lines->setFont(Theme::body());
    lines->setAlignment(Qt::AlignCenter);
    QPalette palette = lines->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    lines->setPalette(palette);
    stack->addWidget(lines);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    const std::vector<QuickStart>& starts = quickStarts();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        auto* button = new QuietButton(QString::fromUtf8(starts[i].title), this);
        button->setSymbol(starts[i].symbol);
        // A click leaves the keyboard focus where it was instead of moving it to the button.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(QString::fromUtf8(starts[i].title));
        connect(button, &QAbstractButton::clicked, this, [this, i] { runQuickStart(int(i)); });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    stack->addLayout(row);
}

// The cases follow the order of quickStarts. An index outside 0 to 2 adds nothing, so a new row in
// the table needs a case here before its button does anything.
void EmptyScene3D::runQuickStart(int index) {
    switch (index) {
        case 0:
            editor_.addObject3D(MeshSource::primitive(Primitive3D::crown), std::nullopt,
                                std::nullopt, {Motion3D::spin});
            break;
        case 1:
            editor_.addObject3D(MeshSource::text("HELLO", std::string(textFont), 0.35f),
                                std::nullopt, std::nullopt, {Motion3D::float_});
            break;
        case 2:
            editor_.addObject3D(MeshSource::primitive(Primitive3D::roundedCube), std::nullopt,
                                std::nullopt, {Motion3D::tumble});
            break;
        default:
            break;
    }
}

void EmptyScene3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::panel();
    // Scales the theme's own alpha instead of replacing it: an opaque panel becomes 0.9, one at
    // 0.5 becomes 0.45.
    fill.setAlphaF(fill.alphaF() * 0.9f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), corner, corner);
}

}  // namespace pelmora
