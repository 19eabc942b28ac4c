#pragma once
// The design workspace's "Elements" side panel: with no submitted search, ready-made things to
// put on the current page (the brand kit's logos, 23 shapes, 4 lines, 12 page backgrounds,
// popular searches and the user's AI stickers); with one, the merged results of the element
// search, narrowed by source with chips, a tap placing a result. The search text also makes an
// AI sticker.
//
// The view state starts empty each time the panel is built; every page change goes through a
// named editor operation.

#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "cloud/ElementItem.h"
#include "model/Fill.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
class AISticker;
class AppModel;
class BackgroundTile;
class Chip;
class ElementResultsView;
class ElementSearch;
class PanelSearchField;
class PictureTile;
class PrimaryButton;
class QuietButton;
class ShapeTile;
class Spinner;
class StickerButton;

class ElementsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t stickersShown = 18;
    using Filter = std::optional<ElementItem::Source>;

    ElementsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent = nullptr);
    // The panel for the editor of an application model; none for an editor without one.
    static QWidget* make(ProjectEditor& editor, QWidget* parent);
    ~ElementsPanel() override;

    // The popular searches, in order.
    static const std::vector<std::string>& suggestions();
    // The twelve page backgrounds, built once.
    static const std::vector<Fill>& backgrounds();
    // The filter chips: title and source (none for "All"), in order.
    static const std::vector<std::pair<std::string, Filter>>& filterChips();

    const std::string& query() const { return query_; }
    const std::string& submitted() const;
    const Filter& filter() const { return filter_; }
    bool isLoading() const;
    bool isGenerating() const;
    // The results shown: the search's results narrowed by the filter.
    std::vector<ElementItem> shownResults() const;

    // The view's actions, as the controls run them.
    void setQuery(const std::string& text);
    void submit();
    void setFilter(Filter filter);
    void searchSuggestion(const std::string& term);
    void makeSticker();

    PanelSearchField* searchField() const { return searchField_; }
    StickerButton* stickerButton() const { return stickerButton_; }
    PrimaryButton* searchButton() const { return searchButton_; }
    QScrollArea* chipRow() const { return chipRow_; }
    const std::vector<Chip*>& chips() const { return chips_; }
    QWidget* idleSections() const { return idle_; }
    QWidget* resultsPage() const { return resultsPage_; }
    ElementResultsView* resultsView() const { return resultsView_; }
    Spinner* spinner() const { return spinner_; }
    QLabel* emptyLine() const { return emptyLine_; }
    QuietButton* generateButton() const { return generateButton_; }
    const std::vector<ShapeTile*>& shapeTiles() const { return shapeTiles_; }
    const std::vector<ShapeTile*>& lineTiles() const { return lineTiles_; }
    const std::vector<BackgroundTile*>& backgroundTiles() const { return backgroundTiles_; }
    const std::vector<PictureTile*>& logoTiles() const { return logoTiles_; }
    const std::vector<PictureTile*>& stickerTiles() const { return stickerTiles_; }
    QWidget* logoSection() const { return logoSection_; }
    QWidget* stickerSection() const { return stickerSection_; }
    ElementSearch& search() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildIdleSections();
    void rebuildLogos();
    void rebuildStickers();
    void showState();
    void showStickerButton();

    ProjectEditor& editor_;
    AppModel& app_;
    std::string query_;
    Filter filter_;
    QPointer<ElementSearch> search_;
    QPointer<AISticker> sticker_;

    PanelSearchField* searchField_;
    StickerButton* stickerButton_;
    PrimaryButton* searchButton_;
    QWidget* searchButtonPlace_;
    QScrollArea* chipRow_;
    std::vector<Chip*> chips_;
    QStackedWidget* pages_;
    QScrollArea* idleScroll_;
    QWidget* idle_ = nullptr;
    QWidget* resultsPage_;
    Spinner* spinner_;
    QWidget* emptyBox_;
    QLabel* emptyLine_;
    QuietButton* generateButton_;
    ElementResultsView* resultsView_;
    QWidget* logoSection_ = nullptr;
    QWidget* stickerSection_ = nullptr;
    std::vector<ShapeTile*> shapeTiles_;
    std::vector<ShapeTile*> lineTiles_;
    std::vector<BackgroundTile*> backgroundTiles_;
    std::vector<PictureTile*> logoTiles_;
    std::vector<PictureTile*> stickerTiles_;
};

}  // namespace pelmora
