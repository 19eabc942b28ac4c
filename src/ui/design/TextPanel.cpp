/*
 * Builds the scrolling text panel and adds text to the current page when one of its rows, tiles or
 * buttons is clicked. Each source of text, whether plain box, brand kit, default style, combo or
 * font, ends in the same editor call with its own words and style; a font row first tries to
 * restyle the selected text. Sizes that depend on the page are worked out at the click, not when
 * the panel is built. The brand block follows the brand store's change signal, and the primary
 * button follows a placeholder in the column through an event filter.
 */
#include "ui/design/TextPanel.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorTemplates.h"
#include "model/Project.h"
#include "platform/ui/InterfaceFonts.h"
#include "render/FillPainter.h"
#include "render/TextLayout.h"
#include "state/BrandStore.h"
#include "ui/design/TextComboTile.h"
#include "ui/design/TextPanelRow.h"
#include "ui/design/TextPresets.h"
#include "ui/kit/Controls.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/Theme.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {

namespace {

constexpr int textPanelPadding = 14;
constexpr int addTextBoxHeight = 40;
constexpr double fontRowSize = 17;

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Each entry holds two looks: size and weight of the row's label, then weight and size of the text
// it adds. The heading's label is 26 while its text is 140 on a page whose shorter side is 1080.
// The click handlers keep references to these entries, so the list must stay static and unchanged.
const std::vector<TextPanel::DefaultStyle>& TextPanel::defaultStyles() {
    static const std::vector<DefaultStyle> styles = {
        {"Add a heading", 26, QFont::Black, FontWeight::black, 140},
        {"Add a subheading", 18, QFont::DemiBold, FontWeight::semibold, 72},
        {"Add some body text", 13, QFont::Normal, FontWeight::regular, 44},
    };
    return styles;
}

QWidget* TextPanel::make(ProjectEditor& editor, QWidget* parent) {
    return new TextPanel(editor, parent);
}

// Clears stroke and highlight explicitly, so the text starts plain whatever a fresh TextStyle
// holds; the fields not set here, such as fill and alignment, keep its defaults.
TextStyle TextPanel::makeBaseStyle(std::string family, FontWeight weight, double size) {
    TextStyle style;
    style.fontName = std::move(family);
    style.weight = weight;
    style.size = size;
    style.strokeColor.reset();
    style.strokeWidth = 0;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

// Derives the words placed on the page from the row's label: "Add a subheading" becomes
// "Subheading" and "Add some body text" becomes "Body Text".
std::string TextPanel::makeDefaultStyleText(std::string_view label) {
    std::string text(label);
    for (const std::string_view prefix : {std::string_view("Add a "), std::string_view("Add some ")}) {
        // Removes each occurrence, not just a leading one. Every pass shortens the text, so the
        // loop ends; the match is case-sensitive and therefore has to come before the capitalising
        // below.
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix))
            text.erase(at, prefix.size());
    }
    // Each word capitalised: its first letter upper case, the rest lower case.
    bool wordStart = true;
    for (char& c : text) {
        // The character functions accept only unsigned char values or EOF; a plain char may be
        // negative, hence the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte)) {
            wordStart = true;
            continue;
        }
        c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = false;
    }
    return text;
}

QFont TextPanel::makeFamilyFont(std::string_view family, FontWeight weight, double size) {
    // Main thread only, like every view.
    static std::map<std::tuple<std::string, FontWeight, double>, QFont> resolved;
    // All three parts count, so the same family at 14 and at 17 makes two entries. The brand rows
    // ask again at every kit change and are then served from the map.
    const auto key = std::make_tuple(std::string(family), weight, size);
    if (const auto found = resolved.find(key); found != resolved.end()) return found->second;
    QFont font = resolveFont(makeBaseStyle(std::string(family), weight, size), 1).font;
    // Only the face of the resolved font is wanted; its size becomes that of an interface font, so
    // the label fits the panel's other text.
    font.setPointSizeF(makeInterfaceFont(size).pointSizeF());
    resolved.emplace(key, font);
    return font;
}

TextPanel::TextPanel(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("textPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = makeQuietScrollArea(this);
    outer->addWidget(scroll);

    // Created without a parent; the scroll area takes ownership when the content is handed to it
    // at the end.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(textPanelPadding, textPanelPadding, textPanelPadding,
                               textPanelPadding);
    column->setSpacing(16);

    // The primary button keeps room around its capsule for its glow: it stands over its
    // place in the column, the room spilling onto the padding around it.
    addTextBox_ = new PrimaryButton(QStringLiteral("Add a text box"), content);
    addTextBox_->setObjectName(QStringLiteral("addTextBox"));
    addTextBox_->setSymbol("character.textbox");
    // The new box takes the keyboard for typing; the button never holds it.
    addTextBox_->setFocusPolicy(Qt::NoFocus);
    connect(addTextBox_, &QAbstractButton::clicked, this, [this] { addTextBox(); });
    // The layout manages this empty widget instead of the button, so the column reserves 40 points
    // and the glow's room does not push the other rows apart.
    addTextBoxPlace_ = new QWidget(content);
    addTextBoxPlace_->setFixedHeight(addTextBoxHeight);
    // The layout moves and resizes the placeholder, so its events tell when the button has to
    // follow.
    addTextBoxPlace_->installEventFilter(this);
    column->addWidget(addTextBoxPlace_);

    brandBlock_ = new QWidget(content);
    brandBlock_->setObjectName(QStringLiteral("brandBlock"));
    auto* brandColumn = new QVBoxLayout(brandBlock_);
    brandColumn->setContentsMargins(0, 0, 0, 0);
    brandColumn->setSpacing(16);
    brandColumn->addWidget(new SectionTitle(QStringLiteral("Brand kit"), std::nullopt, brandBlock_));
    const QMargins brandPadding(12, 12, 12, 12);
    // Built with an empty font; showBrand() sets the real one before the row is seen, and again at
    // every kit change.
    brandHeading_ = new TextPanelRow(QStringLiteral("Add a brand heading"), QFont(),
                                     Theme::textPrimary(), brandPadding, 10, brandBlock_);
    brandBody_ = new TextPanelRow(QStringLiteral("Add brand body text"), QFont(),
                                  Theme::textPrimary(), brandPadding, 10, brandBlock_);
    connect(brandHeading_, &QAbstractButton::clicked, this, [this] { addBrandHeading(); });
    connect(brandBody_, &QAbstractButton::clicked, this, [this] { addBrandBody(); });
    brandColumn->addWidget(brandHeading_);
    brandColumn->addWidget(brandBody_);
    column->addWidget(brandBlock_);

    column->addWidget(new SectionTitle(QStringLiteral("Default styles"), std::nullopt, content));
    for (const DefaultStyle& style : defaultStyles()) {
        auto* row = new TextPanelRow(textOf(style.label),
                                     makeInterfaceFont(style.labelSize, style.labelWeight),
                                     Theme::textPrimary(), QMargins(12, 10, 12, 10), 9, content);
        // The captured reference leads to an entry of the static list, not to a loop copy, so it
        // is still valid at the click.
        connect(row, &QAbstractButton::clicked, this, [this, &style] { addDefaultStyle(style); });
        defaultRows_.push_back(row);
        column->addWidget(row);
    }

    column->addWidget(new SectionTitle(QStringLiteral("Combos"), std::nullopt, content));
    auto* grid = new QWidget(content);
    AdaptiveGrid* cells = AdaptiveGrid::fixed(2, {8, 8}, grid);
    cells->setContentsMargins(0, 0, 0, 0);
    for (const TextCombo& combo : TextCombo::all()) {
        auto* tile = new TextComboTile(combo, grid);
        // As with the default styles, the reference stays good because the combo list lives as
        // long as the program.
        connect(tile, &QAbstractButton::clicked, this, [this, &combo] { addCombo(combo); });
        tiles_.push_back(tile);
        cells->addWidget(tile);
    }
    column->addWidget(grid);

    column->addWidget(new SectionTitle(QStringLiteral("Fonts"), std::nullopt, content));
    const auto& families = fontFamilies();
    // Stops at whichever comes first, the row limit or the end of the list, so a short family list
    // simply gives fewer rows.
    for (std::size_t i = 0; i < fontRowCount && i < families.size(); ++i) {
        const std::string_view family = families[i];
        auto* row = new TextPanelRow(textOf(family),
                                     makeFamilyFont(family, FontWeight::regular, fontRowSize),
                                     Theme::textPrimary(), QMargins(0, 3, 0, 3), 0, content);
        row->setObjectName(QStringLiteral("fontRow"));
        // The view is copied into the handler but the characters are not, so the family list's
        // text must outlive the row.
        connect(row, &QAbstractButton::clicked, this, [this, family] { pickFont(family); });
        fontRows_.push_back(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    // Done once the layout is filled, because a layout added to the content afterwards would not
    // make it show by itself.
    scroll->setWidget(content);

    connect(&editor_.getApp().getBrand(), &BrandStore::kitChanged, this, [this] { showBrand(); });
    // The signal reports only later changes, so the state at construction is read here.
    showBrand();
}

bool TextPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == addTextBoxPlace_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show)) {
        const int room = static_cast<int>(PrimaryButton::glowRoom);
        // Both widgets are children of the content, so the geometry carries over without mapping.
        // The button grows by the glow's room on every side, leaving its capsule right over the
        // placeholder.
        addTextBox_->setGeometry(addTextBoxPlace_->geometry().adjusted(-room, -room, room, room));
        addTextBox_->raise();
    }
    // The event is passed on, not consumed, so the placeholder still handles its own moves and
    // resizes.
    return QWidget::eventFilter(watched, event);
}

BrandKit TextPanel::currentKit() const { return editor_.getApp().getBrand().getKit(); }

// The block appears as soon as the kit has a heading or a body font; colours alone do not bring it
// up. With just one of the two fonts set, both rows are still shown, each in whatever font the
// kit's style for it names.
void TextPanel::showBrand() {
    const BrandKit kit = currentKit();
    const bool shown = kit.headingFont.has_value() || kit.bodyFont.has_value();
    brandBlock_->setVisible(shown);
    // While hidden, the rows keep their old fonts and colour; they are refreshed when a kit with a
    // font arrives.
    if (!shown) return;
    brandHeading_->setLabelFont(makeFamilyFont(kit.makeHeadingStyle().fontName, FontWeight::black, 22));
    brandHeading_->setLabelColour(kit.colors.empty() ? Theme::textPrimary()
                                                     : toQColor(kit.colors.front()));
    brandBody_->setLabelFont(makeFamilyFont(kit.makeBodyStyle().fontName, FontWeight::regular, 14));
}

void TextPanel::addTextBox() {
    const Layer layer =
        editor_.addReadableText("Your text", makeBaseStyle("Helvetica Neue", FontWeight::semibold, 72),
                        std::nullopt);
    // Needs the id of the layer just added, so it comes after the add; this is the one action here
    // that goes straight into typing.
    editor_.setEditingTextID(layer.id);
}

// Reads the kit at the click, so the text gets the brand's current style and not the label's size
// or colour.
void TextPanel::addBrandHeading() {
    (void)editor_.addReadableText("Your heading", currentKit().makeHeadingStyle(), std::nullopt);
}

void TextPanel::addBrandBody() {
    (void)editor_.addReadableText("Some body text in your brand font", currentKit().makeBodyStyle(),
                          std::nullopt);
}

void TextPanel::addDefaultStyle(const DefaultStyle& style) {
    const Size format = editor_.getProject().format.size;
    // The listed sizes are meant for a shorter side of 1080: a heading is 140 on a 1080 × 1920
    // page and 70 on a 540 × 540 one.
    const double size = style.size * std::min(format.width, format.height) / 1080;
    (void)editor_.addReadableText(makeDefaultStyleText(style.label),
                          makeBaseStyle("Helvetica Neue", style.weight, size), std::nullopt);
}

// The style is made anew for the real page instead of being scaled up from the tile's 600-point
// preview: the "impact" look comes to 108 there and 194.4 on a 1080 × 1080 page.
void TextPanel::addCombo(const TextCombo& combo) {
    // Only the style: the glow of the neon preview is not added.
    (void)editor_.addReadableText(std::string(combo.text), combo.style(editor_.getProject().format.size),
                          std::nullopt);
}

void TextPanel::pickFont(std::string_view family) {
    // When the selected text took the font, the click is done; otherwise the family's name is
    // added as a new text set in that family.
    if (setSelectedTextFont(editor_, family)) return;
    (void)editor_.addReadableText(std::string(family),
                          makeBaseStyle(std::string(family), FontWeight::semibold, 72), std::nullopt);
}

}  // namespace pelmora
