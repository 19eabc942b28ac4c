/*
 * Lays out a row of controls for one text layer and turns each use of them into a named change
 * handed to the layer editing callbacks. The style copied at construction only sets what the
 * controls show at first; clicks send a change such as "enlarge by a step" or "set this weight"
 * and do not update that copy or the labels. The colour well goes through the live callback, the
 * other controls through the plain edit one. The font menu alone is built late, on its first
 * opening.
 */
#include "ui/design/TextControls.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include "appmodel/AppModel.h"
#include "editor/TextChanges.h"
#include "platform/ui/InterfaceFonts.h"
#include "render/TextLayout.h"
#include "ui/design/TextPresets.h"
#include "ui/design/ToolbarButton.h"
#include "ui/kit/Controls.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/Theme.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {

namespace {

// Does nothing when no edit callback was supplied, so the controls can be built and clicked
// without one.
void editTextLayers(const LayerEditing& editing, std::string_view name,
                    const LayerEditing::Change& change) {
    if (editing.edit) editing.edit(name, change);
}

const char* alignmentSymbol(TextAlign alignment) {
    switch (alignment) {
        case TextAlign::leading: return "text.alignleft";
        case TextAlign::center: return "text.aligncenter";
        case TextAlign::trailing: return "text.alignright";
    }
    // Reached only by a value outside the three cases; it then looks like leading alignment.
    return "text.alignleft";
}

// The face of a family for its menu row: regular, upright, at the menu's own 13-point row
// size (the face as resolved for a page is sized for layout, many times larger).
QFont makeRowFont(std::string_view family) {
    TextStyle style;
    style.fontName = std::string(family);
    style.weight = FontWeight::regular;
    style.italic = false;
    style.size = 13;
    // The resolved font supplies the face; its size is then replaced by the point size of the
    // interface font, so the rows of all families match in size.
    QFont font = resolveFont(style, 1).font;
    font.setPointSizeF(makeInterfaceFont(TextControls::fontRowSize).pointSizeF());
    return font;
}

}  // namespace

QString TextControls::makeFontTitle(const TextStyle& style) {
    const QString family = resolveFont(style, 1).font.family();
    return family.isEmpty() ? QString::fromStdString(style.fontName) : family;
}

QString TextControls::makeSizeText(double size) {
    // NaN and the infinities have no integer value to convert to, so they are shown as zero.
    if (!std::isfinite(size)) return "0";
    // Far beyond any page, the number is still written, not cast out of range.
    return QString::number(static_cast<long long>(std::trunc(std::clamp(size, -1e15, 1e15))));
}

// The content is copied and the callbacks are moved into members because the handlers below run
// long after the arguments are gone. Those handlers reach both through this.
TextControls::TextControls(const TextContent& text, LayerEditing editing, AppModel* app,
                           QWidget* parent)
    : QWidget(parent), text_(text), editing_(std::move(editing)) {
    setObjectName("textControls");
    const TextStyle& style = text_.style;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // 1. Font family.
    font_ = new ToolbarButton({}, makeFontTitle(style), this);
    font_->setObjectName("fontMenu");
    font_->setTitleWidth(fontTitleWidth);
    QMenu* fonts = font_->makeMenu();
    connect(fonts, &QMenu::aboutToShow, this, [this, fonts] {
        // Rows are added only while the menu is empty, so a second opening reuses them instead of
        // doubling the list.
        if (fonts->isEmpty()) fillFontMenu(*fonts);
    });
    row->addWidget(font_);

    // 2. Size: minus, the size, plus; 2 points apart.
    auto* sizeBox = new QWidget(this);
    auto* sizeRow = new QHBoxLayout(sizeBox);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(2);
    auto* minus = new ToolbarButton("minus", {}, sizeBox);
    minus->setObjectName("sizeMinus");
    minus->setAccessibleName("Smaller");
    size_ = new QLabel(makeSizeText(style.size), sizeBox);
    size_->setObjectName("sizeLabel");
    size_->setFont(makeInterfaceFont(12, QFont::Medium));
    size_->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the plus button in place when the number gains or loses a digit.
    size_->setFixedWidth(32);
    QPalette ink = size_->palette();
    ink.setColor(QPalette::WindowText, Theme::textPrimary());
    size_->setPalette(ink);
    auto* plus = new ToolbarButton("plus", {}, sizeBox);
    plus->setObjectName("sizePlus");
    plus->setAccessibleName("Larger");
    sizeRow->addWidget(minus);
    sizeRow->addWidget(size_);
    sizeRow->addWidget(plus);
    connect(minus, &QAbstractButton::clicked, this, [this] {
        // The change carries the step and the lower bound of 4, not a size worked out from the
        // label, so the label's truncation never reaches the layer.
        editTextLayers(editing_, "Size", TextChanges::reduce(sizeStep, smallestSize));
    });
    connect(plus, &QAbstractButton::clicked, this, [this] {
        // Unlike the minus button, this passes no bound.
        editTextLayers(editing_, "Size", TextChanges::enlarge(sizeStep));
    });
    row->addWidget(sizeBox);

    // 3. Colour, live.
    color_ = new ColorWell(style.fill.getSolidColor(), [this](RGBA c) {
        // The live callback is tested by itself, since it may be absent independently of the edit
        // one.
        if (editing_.live) editing_.live("Text color", TextChanges::setFill(c));
    }, true, this);
    color_->setObjectName("textColor");
    color_->setToolTip("Text color");
    row->addWidget(color_);

    // 4. Brand colours.
    if (app) {
        // Picking a brand colour is a single edit under the same name as the well's, without the
        // live path.
        auto* brand = new BrandSwatches(*app, [this](RGBA c) {
            editTextLayers(editing_, "Text color", TextChanges::setFill(c));
        }, this);
        brand->setObjectName("brandSwatches");
        row->addWidget(brand);
    }

    // 5. Weight.
    auto* weight = new ToolbarButton("bold", {}, this);
    weight->setObjectName("weightMenu");
    weight->setHelp("Weight");
    QMenu* weights = weight->makeMenu();
    for (FontWeight w : {FontWeight::light, FontWeight::regular, FontWeight::medium,
                         FontWeight::semibold, FontWeight::bold, FontWeight::heavy,
                         FontWeight::black}) {
        // The weight is captured by value because the loop variable is gone by the time the row is
        // chosen.
        weights->addAction(makeMenuText(getTitle(w)), this, [this, w] {
            editTextLayers(editing_, "Weight", TextChanges::setWeight(w));
        });
    }
    row->addWidget(weight);

    // 6. Italic, a toggle without help.
    auto* italic = new ToolbarButton("italic", {}, this);
    italic->setObjectName("italicToggle");
    italic->setAccessibleName("Italic");
    italic->setCheckable(true);
    // Set from the style without causing an edit: the handler listens to clicked, which setChecked
    // does not emit.
    italic->setChecked(style.italic);
    connect(italic, &QAbstractButton::clicked, this, [this](bool on) {
        // A checkable button flips before it emits clicked, so the flag is already the new state.
        editTextLayers(editing_, "Italic", TextChanges::setItalic(on));
    });
    row->addWidget(italic);

    // 7. Uppercase.
    auto* upper = new ToolbarButton({}, "aA", this);
    upper->setObjectName("uppercaseToggle");
    upper->setFont(makeInterfaceFont(12, QFont::Bold));
    upper->setHelp("Uppercase");
    upper->setCheckable(true);
    upper->setChecked(style.uppercase);
    connect(upper, &QAbstractButton::clicked, this, [this](bool on) {
        editTextLayers(editing_, "Uppercase", TextChanges::setUppercase(on));
    });
    row->addWidget(upper);

    // 8. Alignment: leading, center, trailing, around.
    auto* alignment = new ToolbarButton(alignmentSymbol(style.alignment), {}, this);
    alignment->setObjectName("alignmentButton");
    alignment->setHelp("Alignment");
    connect(alignment, &QAbstractButton::clicked, this, [this] {
        // No target alignment is passed: the change works out the next one itself, so the symbol
        // chosen at construction plays no part.
        editTextLayers(editing_, "Alignment", TextChanges::cycleAlignment());
    });
    row->addWidget(alignment);

    // 9. Spacing presets.
    auto* spacing = new ToolbarButton("textformat.size", {}, this);
    spacing->setObjectName("spacingMenu");
    spacing->setHelp("Spacing");
    QMenu* spacings = spacing->makeMenu();
    spacings->addSection("Spacing");
    // One row of the spacing menu: the letters flag decides whether the value is a letter spacing
    // or a line height, and the name is the one given to the edit.
    struct Preset {
        const char* title;
        const char* name;
        bool letters;
        double value;
    };
    for (const Preset& p : {Preset{"Tighter letters", "Spacing", true, -0.03},
                            Preset{"Normal letters", "Spacing", true, 0},
                            Preset{"Looser letters", "Spacing", true, 0.12},
                            Preset{"Tighter lines", "Line spacing", false, 0.9},
                            Preset{"Normal lines", "Line spacing", false, 1.1},
                            Preset{"Looser lines", "Line spacing", false, 1.5}}) {
        // Each handler keeps its own copy of the preset, as the list it is read from ends with the
        // loop. "Looser letters" thus sends a letter spacing of 0.12 as "Spacing", and "Tighter
        // lines" a line height of 0.9 as "Line spacing".
        spacings->addAction(p.title, this, [this, p] {
            editTextLayers(editing_, p.name,
                           p.letters ? TextChanges::setLetterSpacing(p.value)
                                     : TextChanges::setLineHeight(p.value));
        });
    }
    row->addWidget(spacing);

    // 10. Effects.
    auto* effects = new ToolbarButton({}, "Effects", this);
    effects->setObjectName("effectsMenu");
    QMenu* presets = effects->makeMenu();
    for (const TextEffectPreset& preset : TextEffectPreset::all()) {
        // Only the id is kept, and the effect is applied by that id when the row is chosen.
        presets->addAction(makeMenuText(preset.name), this, [this, id = preset.id] {
            editTextLayers(editing_, "Text effect", TextChanges::applyEffect(id));
        });
    }
    row->addWidget(effects);
    // The order is meaningful: the first entry is the first to leave a narrow toolbar, so spacing
    // goes first and weight last. A new control that may leave needs its place here.
    spare_ = {spacing, upper, alignment, effects, italic, weight};
}

void TextControls::fillFontMenu(QMenu& menu) {
    const std::string& current = text_.style.fontName;
    const auto& families = fontFamilies();
    // Names are compared exactly, so a family that differs only in case counts as missing from the
    // list.
    if (std::find(families.begin(), families.end(), current) == families.end()) {
        // The style's own family heads the list, as a row that does nothing.
        QAction* own = menu.addAction(makeMenuText(current));
        // The row is added without a handler, so choosing it sends no change.
        own->setFont(makeRowFont(current));
        own->setObjectName("currentFontRow");
        menu.addSeparator();
    }
    for (std::string_view family : families) {
        // The handler holds a view of the name, not a copy, so the text behind the family list
        // must outlive this menu. A string is made only when the row is chosen.
        QAction* row = menu.addAction(makeMenuText(family), this, [this, family] {
            editTextLayers(editing_, "Font", TextChanges::setFont(std::string(family)));
        });
        row->setFont(makeRowFont(family));
    }
}

}  // namespace pelmora
