/*
 * Turns a caption's words into a grid of cells, each a text field beside a star. An edit goes one
 * way: the cell's callback sends the clip's id and the word's position to the project editor and
 * leaves caption_ as it is. The grid shows the outcome when refresh is called with the new clip
 * and caption. One index serves caption_.words, cells_, fields_ and stars_, so they must grow and
 * shrink together.
 */
#include "ui/montage/inspector/CaptionWordsEditor.h"

#include <QHBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptionStyle.h"
#include "ui/kit/Theme.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/inspector/WordField.h"
#include "ui/montage/inspector/WordStar.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {

CaptionWordsEditor::CaptionWordsEditor(ProjectEditor& editor, const Clip& clip,
                                       const CaptionContent& caption, QWidget* parent)
    : QWidget(parent), editor_(editor), clip_(clip), caption_(caption) {
    setObjectName(QStringLiteral("captionWordsEditor"));
    retireWithEditor(this, editor_);
    grid_ = AdaptiveGrid::adaptive(84, {4, 4}, this);
    for (std::size_t i = 0; i < caption_.words.size(); ++i) addCell(i);
}

void CaptionWordsEditor::addCell(std::size_t index) {
    auto* cell = new QWidget(this);
    auto* pair = new QHBoxLayout(cell);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(2);
    // The callbacks hold the position, not the word, so a kept cell edits whatever word stands at
    // its place after a refresh.
    const auto position = static_cast<std::int64_t>(index);
    auto* field = new WordField(caption_.words[index].text, [this, position](const std::string& text) {
        if (isRetired(this)) return;
        fixCaptionWord(editor_, clip_.id, position, text);
    }, cell);
    pair->addWidget(field, 1);
    auto* star = new WordStar(cell);
    connect(star, &QAbstractButton::clicked, this, [this, position] {
        if (isRetired(this)) return;
        toggleCaptionKeyWord(editor_, clip_.id, position);
    });
    pair->addWidget(star);
    grid_->addWidget(cell);
    cells_.push_back(cell);
    fields_.push_back(field);
    stars_.push_back(star);
    showStar(index);
}

void CaptionWordsEditor::showStar(std::size_t index) {
    const bool key = caption_.words[index].key == true;
    WordStar* star = stars_[index];
    const RGBA& active = caption_.activeColor;
    star->setKey(key, QColor::fromRgbF(float(active.r), float(active.g), float(active.b), float(active.a)));
    star->setToolTip(QString::fromUtf8(key ? keyHelp : plainHelp));
    star->setAccessibleName(key ? QStringLiteral("Key word") : QStringLiteral("Make key word"));
}

// The copies are replaced first because showStar and addCell read caption_. Going from five words
// to three drops cells 4 and 3, then updates 0 to 2 in place.
void CaptionWordsEditor::refresh(const Clip& clip, const CaptionContent& caption) {
    clip_ = clip;
    caption_ = caption;
    const std::size_t count = caption_.words.size();
    while (cells_.size() > count) {
        QWidget* cell = cells_.back();
        grid_->removeWidget(cell);
        cell->hide();
        // Deleted later, as a field or star in this cell may still be inside its own callback.
        cell->deleteLater();
        cells_.pop_back();
        fields_.pop_back();
        stars_.pop_back();
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // A field whose position now holds another word shows it (unless it is being typed in).
        fields_[i]->setWord(caption_.words[i].text);
        showStar(i);
    }
    while (cells_.size() < count) addCell(cells_.size());
}

}  // namespace pelmora
