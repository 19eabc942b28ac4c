#pragma once
// "Caption" in the pages bar, shown while the project has a social post, and its pop-over:
// the caption and the hashtags being edited (loaded from the project each time it opens), a
// note that they are exported with the pictures, and "Copy". The project changes only when the
// pop-over closes (however it closes: one "Caption" edit, none when nothing changed) or on
// "Copy", which also puts the post's text on the clipboard.

#include <string>

#include <QPointer>
#include <QWidget>

#include "model/SocialPost.h"
#include "ui/design/QuietSymbolButton.h"

class QLineEdit;
class QPlainTextEdit;

namespace pelmora {

class ProjectEditor;
class CaptionPopover;

class CaptionButton : public QuietSymbolButton {
    Q_OBJECT

public:
    explicit CaptionButton(ProjectEditor& editor, QWidget* parent = nullptr);

    // The post read back from the texts being edited: the caption as typed; the hashtags cut
    // at spaces, commas and line breaks, then cleaned (at most 8).
    static SocialPost readPost(const std::string& caption, const std::string& tags);
    // The hashtags as the field shows them: "#" before each, single spaces between.
    static std::string tagsText(const std::vector<std::string>& hashtags);

    // The pop-over while it is open.
    CaptionPopover* popover() const { return popover_; }
    bool shows() const;
    // Opens the pop-over, or closes it when open.
    void toggle();

private:
    ProjectEditor& editor_;
    QPointer<CaptionPopover> popover_;
    bool editorGone_ = false;
};

class CaptionPopover : public QWidget {
    Q_OBJECT

public:
    CaptionPopover(ProjectEditor& editor, QWidget* parent);

    QPlainTextEdit* captionField() const { return caption_; }
    QLineEdit* tagsField() const { return tags_; }
    QAbstractButton* copyButton() const { return copy_; }
    // Saves the post read back (nothing when unchanged).
    void save();
    // Saves, puts the post's text on the clipboard and says so.
    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ProjectEditor& editor_;
    QPlainTextEdit* caption_;
    QLineEdit* tags_;
    QAbstractButton* copy_;
    bool editorGone_ = false;
    bool closedOnce_ = false;
};

}  // namespace pelmora
