/*
 * A button that opens a popover above itself for editing the project's caption and hashtags.
 * Opening builds a new popover, which fills its fields from the project; hiding it, or pressing
 * Copy, parses the fields and writes them back through the editor. The button's static functions
 * convert between the tag list and the single line of text, and the popover uses them in both
 * directions. Both widgets hold a plain reference to the editor and a flag set when it is
 * destroyed, which must be checked before the reference is used.
 */
#include "ui/design/CaptionButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegion>
#include <QVBoxLayout>

#include "cloud/CarouselText.h"
#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// A line break or a separator of hashtags (UTF-8 code points).
bool isTagSeparator(char32_t c) {
    return c == U' ' || c == U',' || c == U'\n' || c == 0x0B || c == 0x0C || c == U'\r' ||
           c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A field on a faint rounded box: radius 9, white at 6 %.
class CaptionFieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(makeSquircle(rect(), 9), whiteAt(0.06));
    }
};

}  // namespace

CaptionButton::CaptionButton(ProjectEditor& editor, QWidget* parent)
    : QuietSymbolButton("Caption", "text.bubble", parent), editor_(editor) {
    setObjectName("captionButton");
    setToolTip("The text and hashtags that go under the post");
    connect(this, &QAbstractButton::clicked, this, &CaptionButton::toggle);
    // The popover can still be hidden, or the button clicked, after the editor has died; the flag
    // turns those calls into no-ops.
    connect(&editor_, &QObject::destroyed, this, [this] { editorGone_ = true; });
}

// Joins the tags into the form readPost can split again: {"sun", "sea"} becomes "#sun #sea", and
// an empty list an empty string.
std::string CaptionButton::tagsText(const std::vector<std::string>& hashtags) {
    std::string text;
    for (const std::string& tag : hashtags) {
        if (!text.empty()) text += ' ';
        text += '#';
        text += tag;
    }
    return text;
}

// Cuts the tag text at separators and hands the pieces, with any '#' still on them, to
// cleanHashtags; the caption passes unchanged. In "#sun, #sea" the comma ends the first piece and
// the space finds an empty one, which is skipped.
SocialPost CaptionButton::readPost(const std::string& caption, const std::string& tags) {
    const QString text = QString::fromStdString(tags);
    std::vector<std::string> pieces;
    QString piece;
    // Whole code points rather than UTF-16 units, so an emoji in a tag is compared and copied as
    // one character and not as two halves.
    for (char32_t c : text.toUcs4()) {
        if (isTagSeparator(c)) {
            if (!piece.isEmpty()) pieces.push_back(piece.toStdString());
            piece.clear();
        } else {
            piece += QString::fromUcs4(&c, 1);
        }
    }
    // The last tag usually has no separator after it, so it is added here.
    if (!piece.isEmpty()) pieces.push_back(piece.toStdString());
    return SocialPost{caption, CarouselWriter::cleanHashtags(pieces)};
}

bool CaptionButton::shows() const { return popover_ && popover_->isVisible(); }

void CaptionButton::toggle() {
    if (editorGone_) return;
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        return;
    }
    // Each opening loads the post afresh.
    if (popover_) popover_->deleteLater();
    auto* popover = new CaptionPopover(editor_, this);
    popover_ = popover;
    // The size must be settled before the move, which centres the popover over the button with 8
    // points between them. With the button's top centre at (400, 700) on the screen, a 372 × 240
    // popover goes to (214, 452). Global coordinates are needed because a popup is a window of its
    // own.
    popover->adjustSize();
    const QPoint below = mapToGlobal(QPoint(width() / 2, 0));
    popover->move(below.x() - popover->width() / 2, below.y() - popover->height() - 8);
    popover->show();
    popover->captionField()->setFocus();
}

// --- CaptionPopover ------------------------------------------------------------------------------

CaptionPopover::CaptionPopover(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), editor_(editor) {
    setObjectName("captionPopover");
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the popover, so the button's pointer stays valid for shows() and
    // toggle(); the next opening disposes of it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(&editor_, &QObject::destroyed, this, [this] { editorGone_ = true; });
    const std::optional<SocialPost>& post = editor_.getProject().social;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(
        makeLabel("Caption", makeInterfaceFont(13, QFont::DemiBold), Theme::textPrimary(), this));

    const QFont fieldFont = makeInterfaceFont(13);
    auto* captionBox = new CaptionFieldBox(this);
    captionBox->setFixedSize(340, 120);
    auto* captionLayout = new QVBoxLayout(captionBox);
    captionLayout->setContentsMargins(8, 8, 8, 8);
    caption_ = new QPlainTextEdit(captionBox);
    caption_->setObjectName("captionText");
    caption_->setFont(fieldFont);
    caption_->setFrameShape(QFrame::NoFrame);
    // The editor's own background is switched off so that the rounded box behind it shows through.
    caption_->viewport()->setAutoFillBackground(false);
    caption_->setStyleSheet("background: transparent;");
    // A project without a post opens with both fields empty.
    caption_->setPlainText(QString::fromStdString(post ? post->caption : std::string()));
    captionLayout->addWidget(caption_);
    column->addWidget(captionBox);

    auto* tagsBox = new CaptionFieldBox(this);
    tagsBox->setFixedSize(340, 32);
    auto* tagsLayout = new QHBoxLayout(tagsBox);
    tagsLayout->setContentsMargins(10, 0, 10, 0);
    tags_ = new QLineEdit(tagsBox);
    tags_->setObjectName("captionTags");
    tags_->setFont(fieldFont);
    tags_->setFrame(false);
    tags_->setStyleSheet("background: transparent;");
    tags_->setPlaceholderText("#hashtags");
    tags_->setText(QString::fromStdString(
        CaptionButton::tagsText(post ? post->hashtags : std::vector<std::string>{})));
    tagsLayout->addWidget(tags_);
    column->addWidget(tagsBox);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(makeLabel("Exported as a text file with the pictures.", Theme::caption(),
                             Theme::textSecondary(), this));
    row->addStretch();
    auto* copy = new PrimaryButton("Copy", this);
    copy->setObjectName("captionCopy");
    copy_ = copy;
    connect(copy, &QAbstractButton::clicked, this, &CaptionPopover::copy);
    row->addWidget(copy);
    column->addLayout(row);
}

// Stores the hashtags as cleaned by readPost, so they can differ from what was typed; the field
// itself is not rewritten.
void CaptionPopover::save() {
    if (editorGone_) return;
    const SocialPost post = CaptionButton::readPost(caption_->toPlainText().toStdString(),
                                                    tags_->text().toStdString());
    editor_.setCarouselCaption(post.caption, post.hashtags);
}

void CaptionPopover::copy() {
    if (editorGone_) return;
    // Saving first keeps the project in step with the clipboard, as both come from the same fields
    // through readPost. The popover stays open, and hiding it later saves again.
    save();
    const SocialPost post = CaptionButton::readPost(caption_->toPlainText().toStdString(),
                                                    tags_->text().toStdString());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(post.makeText()));
    editor_.getApp().showToast("Caption copied", Toast::Style::success);
}

// The fields are saved here because a popup can close in several ways, such as a click outside it,
// Escape or the button, and each of them hides it. The flag is never reset: a popover serves one
// opening, and toggle() builds another for the next.
void CaptionPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // However it closes, once.
    if (closedOnce_) return;
    closedOnce_ = true;
    save();
}

// The mask is cut from the current size, so it has to be rebuilt on each resize. It is one point
// larger on every side than the card, with radius 15 against 14, which keeps its hard, stepped
// edge outside the card's own smooth one.
void CaptionPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rounded where no compositor blends the window's clear corners.
    setMask(QRegion(makeSquircle(QRectF(rect()).adjusted(-1, -1, 1, 1), 15).toFillPolygon().toPolygon()));
}

void CaptionPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The radius goes with the mask in resizeEvent; a change to one needs the same change to the
    // other, or the mask would cut into the card's corners or leave a wider rim.
    Theme::drawCardBody(p, rect(), 14);
}

}  // namespace pelmora
