/*
 * Keeps one row per caption in step with three things that change separately: the list of
 * captions, the playhead and selection of the editor, and the search text. `setCaptions` rebuilds
 * what depends on the list, while the editor's `settled` signal leads to the lighter
 * `followPlayhead` and `followSelection`. Both compare with the last state kept here
 * (`currentID_`, `selected_`) and touch only the rows that differ. The search hides rows without
 * removing them, so numbers and layout order stay those of the whole list.
 */
#include "ui/montage/CaptionList.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/language/TextFolding.h"
#include "platform/ui/Motion.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/CaptionRow.h"
#include "ui/montage/EditorGuard.h"

namespace pelmora {

// Going backwards lets the later caption win where two overlap. The tolerance lets a playhead a
// hair short of a start count as there: with captions at 0–3 and 3–5, p = 2.9995 gives the second,
// although the first still covers it.
std::optional<std::size_t> CaptionList::findCurrent(const std::vector<Clip>& captions, double p) {
    for (std::size_t i = captions.size(); i-- > 0;) {
        const Clip& clip = captions[i];
        if (p + 0.001 >= clip.start && p < clip.start + clip.duration) return i;
    }
    return std::nullopt;
}

// An empty query is tested first and keeps every caption. The same test is made by `applyFilter`
// on the rows, there with texts already folded.
std::vector<std::size_t> CaptionList::filterCaptions(const std::vector<Clip>& captions,
                                                     const std::string& query) {
    std::vector<std::size_t> kept;
    const std::u16string folded = foldCase(query);
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (query.empty() || containsFolded(foldCase(CaptionRow::captionText(captions[i])), folded))
            kept.push_back(i);
    return kept;
}

QString CaptionList::emptySearchText(const QString& query) {
    return QStringLiteral("No caption says “") + query + QStringLiteral("”.");
}

CaptionList::CaptionList(ProjectEditor& editor, std::vector<Clip> captions, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("captionList"));
    retireWithEditor(this, editor_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    search_ = new PanelSearchField(
        QStringLiteral("Search captions"), [this](const QString& text) { setQuery(text); }, [] {}, this);
    column->addWidget(search_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("captionListScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content_ = new QWidget;
    content_->setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new QVBoxLayout(content_);
    stack_->setContentsMargins(0, 0, 0, 20);
    stack_->setSpacing(2);
    // The stretch takes the spare height, so a short list stays at the top. It also counts as a
    // layout item, which `setCaptions` allows for.
    stack_->addStretch(1);
    scroll_->setWidget(content_);
    // The scroll area fills its content by default: the panel's own backdrop shows instead.
    content_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    empty_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->hide();
    column->addWidget(empty_);

    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (isRetired(this)) return;
        if (field == EditorField::playhead) followPlayhead();
        if (field == EditorField::selectedClips) followSelection();
    });
    setCaptions(std::move(captions));
}

CaptionList::~CaptionList() {
    // A focused row's typed text would otherwise go with it.
    if (!isRetired(this)) commitFocused();
}

CaptionRow* CaptionList::rowOf(const Uuid& clipID) const {
    const auto found = rows_.find(clipID);
    return found == rows_.end() ? nullptr : found->second.row;
}

std::vector<CaptionRow*> CaptionList::shownRows() const {
    std::vector<CaptionRow*> shown;
    for (const Clip& clip : captions_)
        if (CaptionRow* row = rowOf(clip.id); row && !row->isHidden()) shown.push_back(row);
    return shown;
}

void CaptionList::commitFocused() {
    // One field at most has the keyboard focus, so the search ends at the first. Returning
    // straight after the commit also means the map isn't walked further once the project may have
    // changed.
    for (const auto& [id, entry] : rows_)
        if (entry.row->hasFieldFocus()) {
            entry.row->commit();
            return;
        }
}

// Rows gone are dropped first, then the remaining ones are updated or created, then the layout is
// put in order, and the marks and the filter come last because they need every row to exist.
void CaptionList::setCaptions(std::vector<Clip> captions) {
    captions_ = std::move(captions);
    std::set<Uuid> kept;
    for (const Clip& clip : captions_) kept.insert(clip.id);
    // Rows of clips gone: a focused one commits first (its clip may still be on the timeline).
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        CaptionRow* row = it->second.row;
        if (row->hasFieldFocus()) row->commit();
        // The entry leaves the map before the row is deleted, so `rowOf` can't hand out a row on
        // its way out. `deleteLater` lets an event handler of that row finish if it is still
        // running.
        it = rows_.erase(it);
        stack_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    const std::set<Uuid>& selected = editor_.getSelectedClips();
    bool reordered = false;
    for (std::size_t i = 0; i < captions_.size(); ++i) {
        const Clip& clip = captions_[i];
        const int number = static_cast<int>(i) + 1;
        // Looking up an unknown id creates an entry with a null row, which is how a new caption is
        // recognised below.
        Entry& entry = rows_[clip.id];
        if (!entry.row) {
            entry.row = new CaptionRow(editor_, clip, number, content_);
            entry.row->setSelected(selected.count(clip.id) > 0);
            entry.folded = foldCase(entry.row->shownText());
            reordered = true;
            continue;
        }
        if (!(entry.row->clip() == clip)) {
            // Folding is repeated only when the text changed; a caption that merely moved in time
            // keeps its folded text.
            const std::string before = entry.row->shownText();
            entry.row->setClip(clip);
            if (entry.row->shownText() != before) entry.folded = foldCase(entry.row->shownText());
        }
        // Compared before `setNumber` overwrites it. Removing the second of four captions turns
        // numbers 3 and 4 into 2 and 3, which asks for a layout pass.
        if (entry.row->number() != number) reordered = true;
        entry.row->setNumber(number);
    }
    if (reordered || stack_->count() != static_cast<int>(captions_.size()) + 1) {
        // Laid out again in list order (the stretch stays last).
        for (std::size_t i = 0; i < captions_.size(); ++i) {
            CaptionRow* row = rows_[captions_[i].id].row;
            // Positions before `i` are already right, so only a misplaced row moves. Going from A,
            // B, C to C, A, B, moving C to the front leaves A and B where they belong. A new row
            // isn't in the layout yet and is simply inserted.
            if (stack_->indexOf(row) != static_cast<int>(i)) {
                stack_->removeWidget(row);
                stack_->insertWidget(static_cast<int>(i), row);
            }
        }
    }
    selected_ = selected;
    // The current caption is set here directly, without `followPlayhead`, so a new list never
    // scrolls by itself. Clearing every row first also covers a caption that stayed but is no
    // longer current.
    currentID_.reset();
    for (auto& [id, entry] : rows_) entry.row->setCurrent(false);
    if (const std::optional<std::size_t> current = findCurrent(captions_, editor_.getPlayhead())) {
        currentID_ = captions_[*current].id;
        rows_[*currentID_].row->setCurrent(true);
    }
    applyFilter();
}

void CaptionList::setQuery(const QString& query) {
    if (search_->text() != query) {
        search_->setText(query);  // comes back here through the field
        return;
    }
    foldedQuery_ = foldCase(query.toStdString());
    applyFilter();
}

QString CaptionList::query() const { return search_->text(); }

void CaptionList::applyFilter() {
    bool any = false;
    for (auto& [id, entry] : rows_) {
        // `isHidden` tells whether the row itself was hidden; `isVisible` would also be false for
        // every row while the list's window isn't shown.
        const bool shown = foldedQuery_.empty() || containsFolded(entry.folded, foldedQuery_);
        if (entry.row->isHidden() == shown) entry.row->setVisible(shown);
        any = any || shown;
    }
    // An empty list with no search typed shows no message.
    const bool noneLeft = !any && !foldedQuery_.empty();
    if (noneLeft) empty_->setText(emptySearchText(search_->text()));
    empty_->setVisible(noneLeft);
}

void CaptionList::followPlayhead() {
    const std::optional<std::size_t> current = findCurrent(captions_, editor_.getPlayhead());
    const std::optional<Uuid> id =
        current ? std::optional<Uuid>(captions_[*current].id) : std::nullopt;
    // Ticks within the same caption end here, so playback scrolls once per change of caption and
    // leaves the user's own scrolling alone in between.
    if (id == currentID_) return;
    if (currentID_)
        if (CaptionRow* row = rowOf(*currentID_)) row->setCurrent(false);
    currentID_ = id;
    if (!id) return;
    CaptionRow* row = rowOf(*id);
    if (!row) return;
    row->setCurrent(true);
    if (editor_.getIsPlaying() && foldedQuery_.empty()) scrollToRow(row);
}

// Going from {A, B} to {B, C} clears A, marks C and leaves B untouched. Selected clips that aren't
// captions have no row and are passed over.
void CaptionList::followSelection() {
    const std::set<Uuid>& now = editor_.getSelectedClips();
    for (const Uuid& id : selected_)
        if (!now.count(id))
            if (CaptionRow* row = rowOf(id)) row->setSelected(false);
    for (const Uuid& id : now)
        if (!selected_.count(id))
            if (CaptionRow* row = rowOf(id)) row->setSelected(true);
    selected_ = now;
}

void CaptionList::scrollToRow(CaptionRow* row) {
    ++follows_;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Lines up the row's middle with the viewport's: a row at 600, 40 high, in a viewport of 300
    // gives 600 + 20 - 150 = 470. Near either end of the list the clamp stops at the scroll bar's
    // limit, so those rows sit off centre.
    const int middle = row->y() + row->height() / 2 - scroll_->viewport()->height() / 2;
    const int target = std::clamp(middle, bar->minimum(), bar->maximum());
    const int from = bar->value();
    if (target == from) return;
    Motion::animate(this, "follow", std::chrono::milliseconds(followMs), Motion::Curve::easeOut,
                    [bar, from, target](double t) {
                        bar->setValue(static_cast<int>(std::lround(from + (target - from) * t)));
                    });
}

}  // namespace pelmora
