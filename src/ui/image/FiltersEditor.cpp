/*
 * Matches the cards to the layer in two steps. setLayer compares the filters' ids and kinds with
 * those the cards were built from, and a difference asks the gate to run reconcile, which reuses,
 * makes and removes cards. showValues then writes the newest values into the cards there are,
 * whether or not the rebuild has run yet. All the cards share one drag watch.
 */
#include "ui/image/FiltersEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/image/AddFilterMenu.h"
#include "ui/image/DeferredRebuild.h"
#include "ui/image/EditorParts.h"
#include "ui/image/FilterCard.h"
#include "ui/image/SliderDragWatch.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"

namespace pelmora {

FiltersEditor::FiltersEditor(ProjectEditor& editor, const Layer& layer, QWidget* parent)
    : QWidget(parent), editor_(&editor), layer_(layer), gate_(new DeferredRebuild(this)) {
    setObjectName("filtersEditor");
    const QPointer<ProjectEditor> target(&editor);
    // The callback holds a guarded pointer of its own, so ending a gesture after the project
    // editor is gone does nothing.
    watch_ = new SliderDragWatch(
        [target] {
            if (target && target->isAlive()) target->endGesture();
        },
        this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle("Smart filters", std::nullopt, this), 1);
    add_ = new AddFilterMenu(editor, this);
    header->addWidget(add_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    hint_ = makeEditorNote(QString::fromUtf8(hintText.data(), static_cast<int>(hintText.size())),
                           Theme::textSecondary(), this);
    hint_->setObjectName("filtersHint");
    column->addWidget(hint_);
    cardStack_ = new QVBoxLayout;
    cardStack_->setContentsMargins(0, 0, 0, 0);
    cardStack_->setSpacing(12);
    column->addLayout(cardStack_);
    reconcile();
}

// The watch and the cards are children and still exist here; the base destructor deletes them
// afterwards.
FiltersEditor::~FiltersEditor() { watch_->cutAll(true); }

FiltersEditor::StructureKey FiltersEditor::structureOf(const Layer& layer) {
    // The layer id is part of the key, so two layers without filters still differ. Order counts
    // too: a move leads to reconcile, which then reuses the cards.
    StructureKey key{layer.id, {}};
    if (layer.filters)
        for (const SmartFilter& f : *layer.filters) key.second.emplace_back(f.id, f.kind);
    return key;
}

void FiltersEditor::setLayer(const Layer& layer) {
    const bool otherLayer = layer.id != layer_.id;
    layer_ = layer;
    // A held slider of another layer's card must not write to this one.
    if (otherLayer) watch_->cutAll(false);
    if (built_ != structureOf(layer_)) {
        // The rebuild may run later, and it reads layer_ at that time, not the layer of this call.
        gate_->request([this] { reconcile(); });
    }
    showValues();
}

void FiltersEditor::reconcile() {
    if (!editor_ || !editor_->isAlive()) return;
    const StructureKey key = structureOf(layer_);
    std::map<Uuid, FilterCard*> kept;
    for (FilterCard* card : cards_) {
        // A card writes to the layer it was made for, so cards of another layer are dropped even
        // if a filter id matches.
        const bool sameLayer = built_ && built_->first == layer_.id;
        if (sameLayer) kept[card->filter().id] = card;
        else {
            card->hide();
            card->deleteLater();
        }
    }
    while (QLayoutItem* item = cardStack_->takeAt(0)) delete item;
    std::vector<FilterCard*> next;
    const std::vector<SmartFilter> filters = layer_.filters.value_or(std::vector<SmartFilter>{});
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const SmartFilter& f = filters[i];
        const bool first = i == 0, last = i + 1 == filters.size();
        FilterCard* card = nullptr;
        const auto found = kept.find(f.id);
        // A card whose filter changed kind has the wrong sliders, so it stays in kept and a new
        // one is made.
        if (found != kept.end() && found->second->filter().kind == f.kind) {
            card = found->second;
            kept.erase(found);
            card->setFilter(f, first, last);
        } else {
            card = new FilterCard(*editor_, layer_.id, f, first, last, *watch_, this);
            ++made_;
        }
        cardStack_->addWidget(card);
        card->show();
        next.push_back(card);
    }
    // What is left has no place in the list: with cards A, B, C and a new list C, A, only B goes.
    // deleteLater lets a click handler of that card finish first.
    for (auto& [id, card] : kept) {
        card->hide();
        card->deleteLater();
    }
    cards_ = std::move(next);
    built_ = key;
    hint_->setVisible(filters.empty());
    // Runs after the removed cards are hidden, so that a drag on one of them is cut too.
    watch_->cutHidden();
}

void FiltersEditor::showValues() {
    hint_->setVisible(!layer_.filters || layer_.filters->empty());
    if (!layer_.filters) return;
    const std::vector<SmartFilter>& filters = *layer_.filters;
    for (FilterCard* card : cards_) {
        for (std::size_t i = 0; i < filters.size(); ++i) {
            // While a rebuild waits, a card may have no match; it keeps its last value.
            if (filters[i].id != card->filter().id || filters[i].kind != card->filter().kind) continue;
            card->setFilter(filters[i], i == 0, i + 1 == filters.size());
            break;
        }
    }
}

void FiltersEditor::hideEvent(QHideEvent* event) {
    watch_->cutAll(true);
    QWidget::hideEvent(event);
}

}  // namespace pelmora
