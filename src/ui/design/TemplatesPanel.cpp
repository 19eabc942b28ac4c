/*
 * Shows the templates as a searchable grid of cards, where a click applies the template to the
 * editor's page. The constructor makes the cards once and keeps them in cards_; searching creates
 * and deletes none. Typing and setQuery both end in showMatches, which refills the grid with the
 * cards that matches accepts for query_. shownCards applies the same test, so it agrees with the
 * grid.
 */
#include "ui/design/TemplatesPanel.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorTemplates.h"
#include "model/Project.h"
#include "ui/design/TemplateThumb.h"
#include "ui/kit/Controls.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {

namespace {

constexpr int templatesPadding = 14;

}  // namespace

QWidget* TemplatesPanel::make(ProjectEditor& editor, QWidget* parent) {
    return new TemplatesPanel(editor, parent);
}

// An empty query accepts all templates. The query and the name are lowercased, so "Sun" finds
// "Summer Sunset"; tags are compared as stored, so they must be lowercase to be found.
bool TemplatesPanel::matches(const DesignTemplate& entry, const std::string& query) {
    if (query.empty()) return true;
    const QString q = QString::fromStdString(query).toLower();
    if (QString::fromStdString(entry.name).toLower().contains(q)) return true;
    for (const std::string& tag : entry.tags)
        if (QString::fromStdString(tag).contains(q)) return true;
    return false;
}

TemplatesPanel::TemplatesPanel(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("templatesPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(templatesPadding, templatesPadding, templatesPadding,
                               templatesPadding);
    column->setSpacing(14);
    searchField_ = new PanelSearchField(
        QStringLiteral("Search templates"),
        [this](const QString& text) {
            query_ = text.toStdString();
            showMatches();
        },
        [] {}, this);
    column->addWidget(searchField_);

    QScrollArea* scroll = makeQuietScrollArea(this);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    grid_ = new QWidget(content);
    cells_ = AdaptiveGrid::fixed(2, {10, 12}, grid_);
    cells_->setContentsMargins(0, 0, 0, 0);
    // Cards are laid out at the project's canvas size; a click uses the page's own size.
    const Size canvas = editor_.getProject().format.size;
    // Cards start outside the layout, as children of grid_; the showMatches call at the end of the
    // constructor places them.
    for (const DesignTemplate& entry : DesignTemplate::all()) {
        auto* card = new TemplateThumb(entry, canvas, grid_);
        connect(card, &QAbstractButton::clicked, this,
                [this, card] { useTemplate(editor_, card->entry()); });
        cards_.push_back(card);
    }
    rows->addWidget(grid_);
    // The length is passed along, so the text does not have to end in a null character.
    tip_ = makeLabel(QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size())),
                     Theme::caption(), Theme::textTertiary(), content);
    tip_->setWordWrap(true);
    tip_->setObjectName(QStringLiteral("templatesTip"));
    rows->addWidget(tip_);
    rows->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    showMatches();
}

// Sets query_ and refills the grid itself, so the result is right whether or not setting the
// field's text runs the search callback.
void TemplatesPanel::setQuery(const std::string& query) {
    searchField_->setText(QString::fromStdString(query));
    query_ = query;
    showMatches();
}

std::vector<TemplateThumb*> TemplatesPanel::shownCards() const {
    std::vector<TemplateThumb*> shown;
    for (TemplateThumb* card : cards_)
        if (matches(card->entry(), query_)) shown.push_back(card);
    return shown;
}

// Deleting a layout item leaves its widget alive, so the cards survive and can be added again.
// Refilling from the start closes the gaps: if the second and fifth cards match, they take the
// first two cells.
void TemplatesPanel::showMatches() {
    while (QLayoutItem* item = cells_->takeAt(0)) delete item;
    for (TemplateThumb* card : cards_) {
        const bool shown = matches(card->entry(), query_);
        if (shown) cells_->addWidget(card);
        // A card left out of the layout would otherwise stay painted at its old place. One that
        // becomes visible again gets a show event and so starts a new preview render.
        card->setVisible(shown);
    }
    // With no match the empty grid is hidden, so it takes no room above the tip.
    grid_->setVisible(cells_->count() > 0);
    cells_->invalidate();
    grid_->updateGeometry();
}

}  // namespace pelmora
