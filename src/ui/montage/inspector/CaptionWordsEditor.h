#pragma once
// The words of the inspected caption as a grid of small fields, each with a star that marks a
// key word. Committing a field fixes or removes that word ("Fix a word"); the star flips its
// mark ("Key word"). Cells are kept by position and updated in place.

#include <vector>

#include <QWidget>

#include "model/Clip.h"
#include "model/LayerContent.h"

class QLayout;

namespace pelmora {

class ProjectEditor;
class WordField;
class WordStar;

class CaptionWordsEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* keyHelp = "A key word: click to make it a word like the others";
    static constexpr const char* plainHelp = "Make it a key word";

    CaptionWordsEditor(ProjectEditor& editor, const Clip& clip, const CaptionContent& caption,
                       QWidget* parent = nullptr);
    void refresh(const Clip& clip, const CaptionContent& caption);

    const std::vector<WordField*>& fields() const { return fields_; }
    const std::vector<WordStar*>& stars() const { return stars_; }

private:
    void addCell(std::size_t index);
    void showStar(std::size_t index);

    ProjectEditor& editor_;
    Clip clip_;
    CaptionContent caption_;
    QLayout* grid_;
    std::vector<QWidget*> cells_;
    std::vector<WordField*> fields_;
    std::vector<WordStar*> stars_;
};

}  // namespace pelmora
