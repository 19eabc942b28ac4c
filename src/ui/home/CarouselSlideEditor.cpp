/*
 * Builds the form for one slide and the post's caption and hashtags, and passes edits straight to
 * a shared model. Data runs in two separate directions: widget signals write to the model, and
 * refresh() copies the model's values back into the widgets. The constructor connects nothing from
 * the model, so a change made there shows when refresh() is called. The two directions must not
 * feed each other, which is why refresh() mutes the text fields and skips values that already
 * match.
 */
#include "ui/home/CarouselSlideEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "ui/home/CarouselSheetModel.h"
#include "ui/home/CarouselSheetViews.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// Stacks a small label over a SheetFieldFrame and puts the field inside it. The field is
// reparented to the frame, so the widget tree under `parent` owns it from here on. The frame's
// layout has no margins: the distance between text and border comes from the field's own insets.
QWidget* editorFieldBox(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(makeLabel(label, Theme::micro(), Theme::textSecondary(), box));
    auto* frame = new SheetFieldFrame(9, box);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(0, 0, 0, 0);
    field->setParent(frame);
    inside->addWidget(field);
    column->addWidget(frame);
    return box;
}

// The field comes back without a parent, so the caller has to pass it on to editorFieldBox(),
// which gives it an owner.
GrowingTextField* editorGrowingField(int least, int most, const QString& placeholder) {
    auto* field = new GrowingTextField({least, most});
    field->setFont(makeInterfaceFont(13));
    field->setInsets(10, 7);
    field->setPlaceholderText(placeholder);
    field->setTextColour(Theme::textPrimary());
    return field;
}

}  // namespace

// The model must not be null, since refresh() reads it before the constructor returns.
CarouselSlideEditor::CarouselSlideEditor(std::shared_ptr<CarouselSheetModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    role_ = makeLabel("", makeInterfaceFont(13, QFont::DemiBold), Theme::textPrimary(), this);
    header->addWidget(role_);
    header->addStretch();
    add_ = new IconButton("plus", "Add a slide after this one", [this] { model_->addSlide(); }, this);
    remove_ = new IconButton("trash", "Remove this slide", [this] { model_->removeSlide(); }, this);
    header->addWidget(add_);
    header->addWidget(remove_);
    column->addLayout(header);

    title_ = editorGrowingField(1, 3, "");
    title_->setAccessibleName("Title");
    // textChanged fires for changes made in code as well as for typing, so anything that fills
    // this field without meaning an edit has to block its signals, as refresh() does.
    connect(title_, &QPlainTextEdit::textChanged, this, [this] {
        model_->setSlideField(CarouselSheetModel::SlideField::title,
                              title_->toPlainText().toStdString());
    });
    column->addWidget(editorFieldBox("Title", title_, this));

    text_ = editorGrowingField(3, 5, "Optional");
    text_->setAccessibleName("Text");
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        model_->setSlideField(CarouselSheetModel::SlideField::text,
                              text_->toPlainText().toStdString());
    });
    column->addWidget(editorFieldBox("Text", text_, this));

    column->addSpacing(2);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain QWidget fills itself with its palette's Window colour just when this is on; without
    // it the divider would be invisible.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Theme::stroke());
    divider->setPalette(palette);
    column->addWidget(divider);
    column->addSpacing(2);

    caption_ = editorGrowingField(2, 4, "What goes under the post");
    caption_->setAccessibleName("Caption");
    connect(caption_, &QPlainTextEdit::textChanged, this,
            [this] { model_->setCaption(caption_->toPlainText().toStdString()); });
    column->addWidget(editorFieldBox("Caption", caption_, this));

    hashtags_ = new QLineEdit;
    hashtags_->setFrame(false);
    hashtags_->setFont(makeInterfaceFont(13));
    hashtags_->setPlaceholderText("#one #two");
    hashtags_->setAccessibleName("Hashtags");
    hashtags_->setTextMargins(10, 7, 10, 7);
    hashtags_->setStyleSheet("QLineEdit { background: transparent; }");
    // textEdited, unlike textChanged, stays silent on setText(), so filling the field from the
    // model doesn't write back to the model.
    connect(hashtags_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setHashtagText(text.toStdString()); });
    // The cleaned tags show once the field is left.
    connect(hashtags_, &QLineEdit::editingFinished, this,
            [this] { hashtags_->setText(QString::fromStdString(model_->hashtagText())); });
    column->addWidget(editorFieldBox("Hashtags", hashtags_, this));
    column->addStretch();
    // Must stay last: it touches each of the labels, buttons and fields created above, whose
    // pointers are unset until then.
    refresh();
}

void CarouselSlideEditor::refresh() {
    // Without a script the count is 0, and the role label is still asked for with that count.
    const int count = model_->script() ? static_cast<int>(model_->script()->slides.size()) : 0;
    role_->setText(QString::fromStdString(CarouselSheetModel::roleLabel(model_->selected(), count)));
    add_->setEnabled(model_->canAddSlide());
    remove_->setEnabled(model_->canRemoveSlide());
    const auto show = [](GrowingTextField* field, const std::string& value) {
        const QString text = QString::fromStdString(value);
        // While the user types, the model usually holds the same text already; returning here
        // leaves caret and selection alone.
        if (field->toPlainText() == text) return;
        // Keeps textChanged from running the constructor's handlers, which would store the shown
        // value as if the user had typed it.
        const QSignalBlocker quiet(field);
        field->setTextQuietly(text);
    };
    show(title_, model_->slideField(CarouselSheetModel::SlideField::title));
    show(text_, model_->slideField(CarouselSheetModel::SlideField::text));
    show(caption_, model_->caption());
    // During typing the field may differ from the model's version of the tags, so replacing it
    // would alter the text under the caret. The editingFinished handler catches up when the field
    // is left.
    if (!hashtags_->hasFocus()) {
        const QString tags = QString::fromStdString(model_->hashtagText());
        if (hashtags_->text() != tags) hashtags_->setText(tags);
    }
}

}  // namespace pelmora
