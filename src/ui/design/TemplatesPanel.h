#pragma once
// The design workspace's "Templates" side panel: the built-in design templates as rendered
// cards in two columns, narrowed live by a search over names and tags, and a tip below. A
// click on a card lays the template out on the current page (one undo entry, nothing selected
// after). The search starts empty each time the panel is built.

#include <string>
#include <vector>

#include <QWidget>

#include "templates/DesignTemplates.h"

class QLabel;

namespace pelmora {

class ProjectEditor;
class AdaptiveGrid;
class PanelSearchField;
class TemplateThumb;

class TemplatesPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view tip =
        "Tip: describe the design you want in the AI bar and it generates the background.";

    explicit TemplatesPanel(ProjectEditor& editor, QWidget* parent = nullptr);
    static QWidget* make(ProjectEditor& editor, QWidget* parent);

    // An empty query matches all; else the lower-cased query inside the lower-cased name, or
    // inside one of the tags as stored. Nothing is trimmed.
    static bool matches(const DesignTemplate& entry, const std::string& query);

    const std::string& query() const { return query_; }
    void setQuery(const std::string& query);
    // The cards shown, in catalogue order.
    std::vector<TemplateThumb*> shownCards() const;
    const std::vector<TemplateThumb*>& cards() const { return cards_; }
    PanelSearchField* searchField() const { return searchField_; }
    QLabel* tipLabel() const { return tip_; }

private:
    void showMatches();

    ProjectEditor& editor_;
    std::string query_;
    PanelSearchField* searchField_ = nullptr;
    QWidget* grid_ = nullptr;
    AdaptiveGrid* cells_ = nullptr;
    QLabel* tip_ = nullptr;
    std::vector<TemplateThumb*> cards_;
};

}  // namespace pelmora
