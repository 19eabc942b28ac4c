#pragma once
// The carousel sheet's slide editor, beside the preview once a script exists: the selected
// slide's role with the add and remove buttons, its title and text, then the post's caption and
// hashtags. It keeps no state: every edit goes to the sheet's model.

#include <memory>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace pelmora {

class CarouselSheetModel;
class GrowingTextField;

class CarouselSlideEditor : public QWidget {
    Q_OBJECT

public:
    CarouselSlideEditor(std::shared_ptr<CarouselSheetModel> model, QWidget* parent = nullptr);

    QLabel* roleLabel() const { return role_; }
    QAbstractButton* addButton() const { return add_; }
    QAbstractButton* removeButton() const { return remove_; }
    GrowingTextField* titleField() const { return title_; }
    GrowingTextField* textField() const { return text_; }
    GrowingTextField* captionField() const { return caption_; }
    QLineEdit* hashtagsField() const { return hashtags_; }

    // Shows the model's values; a field being typed in keeps its caret.
    void refresh();

private:
    std::shared_ptr<CarouselSheetModel> model_;
    QLabel* role_;
    QAbstractButton* add_;
    QAbstractButton* remove_;
    GrowingTextField* title_;
    GrowingTextField* text_;
    GrowingTextField* caption_;
    QLineEdit* hashtags_;
};

}  // namespace pelmora
