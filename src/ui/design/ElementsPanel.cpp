/*
 * Builds the elements panel: a search field, its two buttons and the filter chips over a pair of
 * pages, one with the idle sections and one with the results. Typing changes the query alone;
 * submitting hands it to the search, whose changed signal leads to showState, which picks the page
 * and refills it. The filter works on results already fetched. Logos and stickers are rebuilt when
 * the library changes, and logos also when the brand kit does. The search is a child of the app,
 * so the panel has to end it itself on leaving.
 */
#include "ui/design/ElementsPanel.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorPageLooks.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "ui/design/AISticker.h"
#include "ui/design/ElementPlacement.h"
#include "ui/design/ElementResults.h"
#include "ui/design/ElementSearch.h"
#include "ui/design/ElementTiles.h"
#include "ui/kit/Controls.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/kit/Spinner.h"

namespace pelmora {
namespace {

constexpr int panelPadding = 14;
constexpr int buttonRowHeight = 34;

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

RGBA hexColour(std::uint32_t rgb) { return RGBA::fromHexValue(rgb); }

GradientStop stopAt(std::uint32_t rgb, double location) { return {hexColour(rgb), location}; }

// A section: its title over its content.
QWidget* makeSection(const QString& title, QWidget* content, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionTitle(title, std::nullopt, section));
    // The content may come with another parent or with none, as the popular searches do; from here
    // on it belongs to the section and is deleted with it.
    content->setParent(section);
    column->addWidget(content);
    return section;
}

// Returns the widget and hands its grid out through layout, which must not be null, so that the
// caller can add tiles. The grid belongs to the returned widget.
QWidget* makeGrid(int columns, QWidget* parent, AdaptiveGrid** layout) {
    auto* grid = new QWidget(parent);
    *layout = AdaptiveGrid::fixed(columns, {8, 8}, grid);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return grid;
}

}  // namespace

const std::vector<std::string>& ElementsPanel::suggestions() {
    // A term serves both as the chip's label and as the query submitted when it is pressed.
    static const std::vector<std::string> terms = {"star",   "heart",  "fire",       "rocket",
                                                   "sun",    "arrow",  "crown",      "trophy",
                                                   "light bulb", "planet", "moon",   "money"};
    return terms;
}

const std::vector<Fill>& ElementsPanel::backgrounds() {
    // The same Fill value paints the tile and is applied to the page. Four plain colours come
    // first, then the gradients.
    static const std::vector<Fill> fills = {
        Fill::color(hexColour(0xFFFFFF)),
        Fill::color(hexColour(0x000000)),
        Fill::color(hexColour(0x070A1B)),
        Fill::color(hexColour(0xF5EFE6)),
        Fill::linear({stopAt(0x22D3EE, 0), stopAt(0x3B82F6, 0.5), stopAt(0x8B5CF6, 1)}, 45),
        Fill::radial({stopAt(0x312E81, 0), stopAt(0x070A1B, 1)}),
        Fill::linear({stopAt(0xF97316, 0), stopAt(0xEC4899, 1)}, 90),
        Fill::linear({stopAt(0x0F172A, 0), stopAt(0x1E3A8A, 1)}, 90),
        Fill::linear({stopAt(0xFDE68A, 0), stopAt(0xF59E0B, 1)}, 90),
        Fill::linear({stopAt(0xA7F3D0, 0), stopAt(0x10B981, 1)}, 135),
        Fill::linear({stopAt(0xFBCFE8, 0), stopAt(0xC4B5FD, 1)}, 45),
        Fill::linear({stopAt(0x111827, 0), stopAt(0x4B5563, 1)}, 90),
    };
    return fills;
}

const std::vector<std::pair<std::string, ElementsPanel::Filter>>& ElementsPanel::filterChips() {
    using S = ElementItem::Source;
    // An empty source means no filtering. The user's own assets have no chip, so they appear under
    // "All" alone. chips_ is built in this order and showState pairs the two by index.
    static const std::vector<std::pair<std::string, Filter>> chips = {
        {"All", std::nullopt},          {"Illustrations", S::illustration}, {"Icons", S::icon},
        {"Photos", S::photo},           {"AI community", S::community},     {"Shapes", S::shape}};
    return chips;
}

// Returns null when the editor's app is not an AppModel, so a caller has to check the result
// before using it.
QWidget* ElementsPanel::make(ProjectEditor& editor, QWidget* parent) {
    auto* app = dynamic_cast<AppModel*>(&editor.getApp());
    return app ? new ElementsPanel(*app, editor, parent) : nullptr;
}

// The widgets are created before the signals are connected, since the handlers refresh them
// without checking that they exist. The two calls at the end bring a new panel into its first
// state.
ElementsPanel::ElementsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent)
    : QWidget(parent),
      editor_(editor),
      app_(app),
      search_(new ElementSearch(app, &app)),
      sticker_(new AISticker(app, editor)) {
    setObjectName(QStringLiteral("elementsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    column->setSpacing(12);

    searchField_ = new PanelSearchField(
        QStringLiteral("Search elements"),
        [this](const QString& text) {
            // Keeps the text and relabels the sticker button but starts no search; that happens in
            // submit.
            query_ = text.toStdString();
            showStickerButton();
        },
        [this] { submit(); }, this);
    column->addWidget(searchField_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    stickerButton_ = new StickerButton(this);
    stickerButton_->setObjectName(QStringLiteral("stickerButton"));
    stickerButton_->setToolTip(fromUtf8(std::string(AISticker::help)));
    connect(stickerButton_, &QAbstractButton::clicked, this, [this] { makeSticker(); });
    buttons->addWidget(stickerButton_, 1);
    // The primary button keeps room around its capsule for its glow: it stands over its place
    // in the row, the room spilling onto the spacing around it.
    searchButton_ = new PrimaryButton(QStringLiteral("Search"), this);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    connect(searchButton_, &QAbstractButton::clicked, this, [this] { submit(); });
    searchButtonPlace_ = new QWidget(this);
    const QSize hint = searchButton_->sizeHint();
    searchButtonPlace_->setFixedSize(hint.width() - 2 * int(PrimaryButton::glowRoom),
                                     buttonRowHeight);
    // The place gets its position from the layout later on, so the button follows it through
    // eventFilter.
    searchButtonPlace_->installEventFilter(this);
    buttons->addWidget(searchButtonPlace_);
    column->addLayout(buttons);

    chipRow_ = makeQuietScrollArea(this, Qt::Horizontal);
    chipRow_->setObjectName(QStringLiteral("filterChips"));
    auto* chipStrip = new QWidget;
    chipStrip->setAutoFillBackground(false);
    auto* chipLine = new QHBoxLayout(chipStrip);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(6);
    for (const auto& [title, source] : filterChips()) {
        // The chip without a source, "All", starts out selected, in line with a filter that is not
        // yet set. The handler keeps its own copy of the source.
        auto* chip = new Chip(fromUtf8(title), !source, [this, source = source] { setFilter(source); });
        chip->setObjectName(fromUtf8("filter-" + title));
        chips_.push_back(chip);
        chipLine->addWidget(chip, 0, Qt::AlignVCenter);
    }
    chipLine->addStretch(1);
    chipRow_->setWidget(chipStrip);
    // Measured after the chips are in the strip, since its hint depends on them.
    chipRow_->setFixedHeight(chipStrip->sizeHint().height());
    column->addWidget(chipRow_);

    pages_ = new QStackedWidget(this);
    idleScroll_ = makeQuietScrollArea(pages_);
    idle_ = buildIdleSections();
    idleScroll_->setWidget(idle_);
    pages_->addWidget(idleScroll_);

    resultsPage_ = new QWidget(pages_);
    resultsPage_->setObjectName(QStringLiteral("elementResultsPage"));
    auto* results = new QVBoxLayout(resultsPage_);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(12);
    spinner_ = new Spinner(20, resultsPage_);
    results->addWidget(spinner_, 0, Qt::AlignHCenter);
    emptyBox_ = new QWidget(resultsPage_);
    auto* empty = new QVBoxLayout(emptyBox_);
    empty->setContentsMargins(0, 20, 0, 0);
    empty->setSpacing(10);
    emptyLine_ = makeLabel({}, Theme::body(), Theme::textSecondary(), emptyBox_);
    emptyLine_->setAlignment(Qt::AlignHCenter);
    emptyLine_->setWordWrap(true);
    empty->addWidget(emptyLine_);
    generateButton_ = new QuietButton({}, emptyBox_);
    generateButton_->setObjectName(QStringLiteral("generateButton"));
    connect(generateButton_, &QAbstractButton::clicked, this, [this] {
        if (sticker_) sticker_->make(query_);
    });
    empty->addWidget(generateButton_, 0, Qt::AlignHCenter);
    results->addWidget(emptyBox_);
    // Picking a result places it in the editor, together with the search and the submitted text as
    // they are at that moment.
    resultsView_ = new ElementResultsView(
        app_.getLibrary(),
        [this](const ElementItem& item) {
            ElementPlacement::placeElement(app_, editor_, item, search_, submitted());
        },
        resultsPage_);
    results->addWidget(resultsView_, 1);
    pages_->addWidget(resultsPage_);
    column->addWidget(pages_, 1);

    connect(search_, &ElementSearch::changed, this, [this] { showState(); });
    connect(sticker_, &AISticker::generatingChanged, this, [this] { showStickerButton(); });
    // The logos are looked up in the library as well, so a changed library can add or remove logo
    // tiles even when the brand kit stays the same.
    connect(&app_.getLibrary(), &MediaLibrary::assetsChanged, this, [this] {
        rebuildStickers();
        rebuildLogos();
    });
    connect(&app_.getBrand(), &BrandStore::kitChanged, this, [this] { rebuildLogos(); });
    showStickerButton();
    showState();
}

ElementsPanel::~ElementsPanel() {
    // Leaving the panel ends its search; a sticker under way finishes on its own.
    if (search_) {
        // The app is the search's parent, so without this the search would live on until the app
        // goes. Cancelling first drops the answers still to come, and deleteLater leaves the
        // deletion to the event loop.
        search_->cancel();
        search_->deleteLater();
    }
    if (sticker_) sticker_->release();
}

// Watches the place without consuming its events: the base class result is returned either way.
bool ElementsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchButtonPlace_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show)) {
        const int room = static_cast<int>(PrimaryButton::glowRoom);
        // Both widgets are children of the panel, so the geometry can be taken over directly and
        // widened by the glow room on four sides. Raising the button keeps its overhang above its
        // neighbours.
        searchButton_->setGeometry(searchButtonPlace_->geometry().adjusted(-room, -room, room, room));
        searchButton_->raise();
    }
    return QWidget::eventFilter(watched, event);
}

// Returns a widget without a parent; the scroll area takes ownership of it in setWidget.
QWidget* ElementsPanel::buildIdleSections() {
    auto* idle = new QWidget;
    idle->setObjectName(QStringLiteral("elementsIdle"));
    auto* column = new QVBoxLayout(idle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // The logo and sticker sections go into the column as empty widgets and are filled at the end.
    // Rebuilding later changes what is inside them and leaves their places among the other
    // sections alone.
    logoSection_ = new QWidget(idle);
    column->addWidget(logoSection_);

    AdaptiveGrid* shapes = nullptr;
    QWidget* shapeGrid = makeGrid(4, idle, &shapes);
    for (ShapeKind kind : ElementSearch::panelShapes()) {
        auto* tile = new ShapeTile(kind, [this, kind] {
            (void)editor_.addShape(kind, std::nullopt, std::nullopt);
        });
        // The tile is remembered here and also added to the grid, which makes it a child of the
        // grid's widget; the list itself owns nothing.
        shapeTiles_.push_back(tile);
        shapes->addWidget(tile);
    }
    column->addWidget(makeSection(QStringLiteral("Shapes"), shapeGrid, idle));

    auto* lineRow = new QWidget(idle);
    auto* lines = new QHBoxLayout(lineRow);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    for (ShapeKind kind : ElementSearch::lineKinds()) {
        auto* tile = new ShapeTile(kind, [this, kind] {
            (void)editor_.addShape(kind, std::nullopt, std::nullopt);
        });
        lineTiles_.push_back(tile);
        // Equal stretch shares the row evenly among the line tiles.
        lines->addWidget(tile, 1, Qt::AlignVCenter);
    }
    column->addWidget(makeSection(QStringLiteral("Lines"), lineRow, idle));

    AdaptiveGrid* fills = nullptr;
    QWidget* fillGrid = makeGrid(4, idle, &fills);
    for (const Fill& fill : backgrounds()) {
        // The handler holds a copy of the fill, so it does not depend on the loop's reference.
        auto* tile = new BackgroundTile(fill, [this, fill] { setPageBackground(editor_, fill); });
        backgroundTiles_.push_back(tile);
        fills->addWidget(tile);
    }
    column->addWidget(makeSection(QStringLiteral("Background gradients"), fillGrid, idle));

    auto* chips = new FlowChips(suggestions(), [this](const std::string& term) { searchSuggestion(term); });
    column->addWidget(makeSection(QStringLiteral("Popular searches"), chips, idle));

    stickerSection_ = new QWidget(idle);
    column->addWidget(stickerSection_);
    // Takes up the spare height, so that the sections stay together at the top.
    column->addStretch(1);
    // Both rebuilds need their section widget to exist, so they come after the column is complete.
    rebuildLogos();
    rebuildStickers();
    return idle;
}

// Follows the order of the kit's logo ids and skips an id the library has no asset for. The tiles
// are replaced only if the resulting list of ids differs from the one on show, so unrelated
// library changes leave them untouched.
void ElementsPanel::rebuildLogos() {
    std::vector<Asset> logos;
    for (const Uuid& id : app_.getBrand().getKit().logos)
        if (std::optional<Asset> asset = app_.getLibrary().findAsset(id)) logos.push_back(*asset);
    std::vector<Uuid> ids, shown;
    for (const Asset& a : logos) ids.push_back(a.id);
    for (const PictureTile* tile : logoTiles_) shown.push_back(tile->asset().id);
    // The layout check matters on the first call: with no logos both lists are empty and equal,
    // yet the section still has to be hidden. A section that was built once has a layout, even
    // when it is empty.
    if (ids == shown && logoSection_->layout()) return;
    // The list is emptied before the tiles are deleted, so it does not hold dangling pointers.
    logoTiles_.clear();
    // A widget takes no new layout while it still has one. Deleting the layout leaves the widgets
    // it arranged alive, so they are deleted separately below.
    delete logoSection_->layout();
    // Direct children are enough, because deleting one deletes what is inside it; a full list
    // would contain widgets already gone by the time the loop reached them.
    for (QWidget* child : logoSection_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    auto* column = new QVBoxLayout(logoSection_);
    column->setContentsMargins(0, 0, 0, 0);
    logoSection_->setVisible(!logos.empty());
    if (logos.empty()) return;
    AdaptiveGrid* grid = nullptr;
    QWidget* tiles = makeGrid(3, logoSection_, &grid);
    for (const Asset& asset : logos) {
        auto* tile = new PictureTile(asset, PictureTile::Look::logo, [this, asset] {
            (void)editor_.addImageLayer(asset, std::nullopt, false);
        });
        logoTiles_.push_back(tile);
        grid->addWidget(tile);
    }
    column->addWidget(makeSection(QStringLiteral("Brand logos"), tiles, logoSection_));
}

// Collects the assets tagged exactly "element", newest first, and then compares and rebuilds in
// the same order of steps as rebuildLogos.
void ElementsPanel::rebuildStickers() {
    std::vector<Asset> stickers;
    for (const Asset& asset : app_.getLibrary().assets())
        if (std::find(asset.tags.begin(), asset.tags.end(), "element") != asset.tags.end())
            stickers.push_back(asset);
    // Being stable, the sort leaves assets with the same creation time in library order, so ties
    // do not reorder the tiles from one rebuild to the next.
    std::stable_sort(stickers.begin(), stickers.end(),
                     [](const Asset& a, const Asset& b) { return a.createdAt > b.createdAt; });
    // Cut after sorting, so that the newest remain: with a limit of 9, for example, 12 stickers
    // would lose the 3 oldest.
    if (stickers.size() > stickersShown) stickers.resize(stickersShown);
    std::vector<Uuid> ids, shown;
    for (const Asset& a : stickers) ids.push_back(a.id);
    for (const PictureTile* tile : stickerTiles_) shown.push_back(tile->asset().id);
    // The lists are compared after the cut, so a change among the stickers beyond the limit
    // rebuilds nothing.
    if (ids == shown && stickerSection_->layout()) return;
    stickerTiles_.clear();
    delete stickerSection_->layout();
    for (QWidget* child :
         stickerSection_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    auto* column = new QVBoxLayout(stickerSection_);
    column->setContentsMargins(0, 0, 0, 0);
    stickerSection_->setVisible(!stickers.empty());
    if (stickers.empty()) return;
    AdaptiveGrid* grid = nullptr;
    QWidget* tiles = makeGrid(3, stickerSection_, &grid);
    for (const Asset& asset : stickers) {
        auto* tile = new PictureTile(asset, PictureTile::Look::sticker, [this, asset] {
            (void)editor_.addImageLayer(asset, std::nullopt, false);
        });
        stickerTiles_.push_back(tile);
        grid->addWidget(tile);
    }
    column->addWidget(makeSection(QStringLiteral("Your AI stickers"), tiles, stickerSection_));
}

const std::string& ElementsPanel::submitted() const {
    // The method returns a reference, so the empty text used when there is no search needs static
    // storage to outlive the call.
    static const std::string none;
    return search_ ? search_->submitted() : none;
}

// Does not check the pointer, unlike its neighbours; call it only while the search exists.
ElementSearch& ElementsPanel::search() const { return *search_; }

bool ElementsPanel::isLoading() const { return search_ && search_->isLoading(); }

bool ElementsPanel::isGenerating() const { return sticker_ && sticker_->isGenerating(); }

// Returns copies in the order of the merged results. With no filter set everything passes; with
// the icon filter, 5 results of which 2 are icons give those 2.
std::vector<ElementItem> ElementsPanel::shownResults() const {
    std::vector<ElementItem> shown;
    if (!search_) return shown;
    for (const ElementItem& item : search_->results())
        if (!filter_ || item.source == *filter_) shown.push_back(item);
    return shown;
}

void ElementsPanel::setQuery(const std::string& text) {
    searchField_->setText(fromUtf8(text));
    // Sets the query and refreshes the button directly, so the outcome does not depend on the
    // field reporting a text set from code.
    query_ = text;
    showStickerButton();
}

// Passes the query untrimmed. Submitting the text already searched changes nothing, because the
// search compares it with its last key.
void ElementsPanel::submit() {
    if (search_) search_->submit(query_);
}

// Shows the fetched results again under the new filter without asking the sources a second time.
void ElementsPanel::setFilter(Filter filter) {
    filter_ = filter;
    showState();
}

void ElementsPanel::searchSuggestion(const std::string& term) {
    // Has to come before submit, which reads the query set here.
    setQuery(term);
    submit();
}

void ElementsPanel::makeSticker() {
    // Repeats the conditions under which the button is enabled, so a call from elsewhere is held
    // to them too.
    if (isGenerating() || query_.empty() || !sticker_) return;
    sticker_->make(query_);
}

// Runs when the query changes and when generating starts or ends, because the label depends on the
// first and the spinner and enabled state on the second.
void ElementsPanel::showStickerButton() {
    stickerButton_->setText(fromUtf8(AISticker::buttonLabel(query_)));
    stickerButton_->setGenerating(isGenerating());
    stickerButton_->setEnabled(!query_.empty() && !isGenerating());
}

// Brings the page, the chips and the results in line with the search and the filter. It works the
// whole state out afresh, so it can be called at any time after construction.
void ElementsPanel::showState() {
    const bool searched = !submitted().empty();
    chipRow_->setVisible(searched);
    for (std::size_t i = 0; i < chips_.size(); ++i)
        chips_[i]->setSelected(filterChips()[i].second == filter_);
    pages_->setCurrentWidget(searched ? resultsPage_ : static_cast<QWidget*>(idleScroll_));
    // With nothing submitted the idle page is up, and the results page can stay as it is.
    if (!searched) return;
    std::vector<ElementItem> shown = shownResults();
    const bool loading = isLoading();
    spinner_->setVisible(loading);
    // Waits for loading to end, so the message does not show while answers are still due. It also
    // appears when there are results but the filter hides them all.
    emptyBox_->setVisible(!loading && shown.empty());
    emptyLine_->setText("Nothing found for \u201C" + fromUtf8(submitted()) + "\u201D.");
    generateButton_->setText("Generate \u201C" + fromUtf8(submitted()) + "\u201D with AI");
    // The new text changes the button's width, and this makes the layout ask for its size again.
    generateButton_->updateGeometry();
    // Comes last because the list is moved away here, after the check for emptiness above has read
    // it.
    resultsView_->setItems(std::move(shown));
}

}  // namespace pelmora
