/*
 * Shows one caption as a number, an editable text and a start time, and passes edits to the
 * editor. Focusing the field or pressing the row goes to the caption; submitting or leaving the
 * field commits its text. The row draws from its own copy of the clip, refreshed by `setClip`, but
 * a commit compares with the project's clip. Actions that reach the editor stop first if the row
 * is retired.
 */
#include "ui/montage/CaptionRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/CaptionLooks.h"
#include "model/Timecode.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace {

QColor captionRowHighlight() { return QColor::fromRgbF(0.37f, 0.82f, 1.0f); }

QString trimmedCaption(const QString& text) { return text.trimmed(); }

}  // namespace

// A clip without caption content falls back to its layer's name, so display, search and the test
// in `commit` all work on the same text.
std::string CaptionRow::captionText(const Clip& clip) {
    if (const CaptionContent* caption = clip.layer.content.get<LayerContent::Caption>())
        return joinWords(*caption);
    return clip.layer.name;
}

CaptionRow::CaptionRow(ProjectEditor& editor, const Clip& clip, int number, QWidget* parent)
    : QWidget(parent), editor_(editor), clip_(clip), text_(captionText(clip)), number_(number) {
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(10);
    numberLabel_ = makeLabel(QString::number(number), makeFixedDigitsFont(11, QFont::Medium),
                             Theme::textTertiary(), this);
    numberLabel_->setFixedWidth(24);
    numberLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(numberLabel_, 0, Qt::AlignTop);

    field_ = new GrowingTextField({1, 1000}, this);
    field_->setFont(makeInterfaceFont(12.5, QFont::DemiBold));
    // The text goes in before the callbacks are set, so filling the field can't trigger a commit.
    field_->setPlainText(QString::fromStdString(text_));
    field_->setOnSubmit([this] { commit(); });
    field_->setOnFocus([this](bool focused) {
        if (focused) {
            goTo();
        } else {
            commit();
        }
    });
    row->addWidget(field_, 1, Qt::AlignTop);

    time_ = makeLabel({}, makeFixedDigitsFont(10, QFont::Normal), Theme::textTertiary(), this);
    time_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(time_, 0, Qt::AlignTop);
    showTime();
    restyle();
}

bool CaptionRow::hasFieldFocus() const { return field_->hasFocus(); }

void CaptionRow::setClip(const Clip& clip) {
    // Compared before `clip_` is overwritten, or the change would never be seen.
    const bool timeChanged = clip.start != clip_.start;
    clip_ = clip;
    std::string text = captionText(clip);
    if (text != text_) {
        // `text_` follows the project even while the field is being edited; only the field's own
        // content is held back.
        text_ = std::move(text);
        // While the field has the focus the typed text stays.
        if (!field_->hasFocus()) field_->setTextQuietly(QString::fromStdString(text_));
    }
    if (timeChanged) showTime();
}

void CaptionRow::setNumber(int number) {
    if (number == number_) return;
    number_ = number;
    numberLabel_->setText(QString::number(number));
}

void CaptionRow::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    restyle();
}

void CaptionRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    showTime();
    update();
}

void CaptionRow::restyle() {
    const QColor number = current_ ? captionRowHighlight() : Theme::textTertiary();
    // Starts from the label's own palette, so only the text colour changes.
    QPalette colours = numberLabel_->palette();
    colours.setColor(QPalette::WindowText, number);
    numberLabel_->setPalette(colours);
    field_->setTextColour(current_ ? captionRowHighlight() : Theme::textPrimary());
}

void CaptionRow::showTime() {
    const bool shown = hovering_ || selected_;
    // The text is written only when the label is about to show. A start that changes while it is
    // hidden isn't lost, since the next hover or selection writes it from `clip_`.
    if (shown) time_->setText(QString::fromStdString(formatTimecode(clip_.start)));
    time_->setVisible(shown);
}

void CaptionRow::goTo() {
    if (isRetired(this)) return;
    MontagePlayer& player = editor_.getPlayer();
    // Playback is paused before the seek, so the playhead doesn't run on from the caption while
    // its text is edited.
    player.pause();
    player.seek(clip_.start + seekPastStart);
    editor_.setSelectedClips({clip_.id});
}

void CaptionRow::commit() {
    if (isRetired(this)) return;
    // Spaces around the typed text don't count: " Hello " over a stored "Hello" makes no edit.
    const std::string typed = trimmedCaption(field_->toPlainText()).toStdString();
    // The caption as the project holds it now, not as this row last saw it.
    const std::optional<Clip> now = editor_.getProject().timeline.findClip(clip_.id);
    // Submitting and then leaving the field calls this twice; when the project already holds the
    // typed text, the second call ends here without another edit. A clip no longer on the timeline
    // ends here too, and the typed text is dropped.
    if (!now || typed == captionText(*now)) return;
    editCaption(editor_, clip_.id, typed);
}

void CaptionRow::mergeWithNext() {
    if (isRetired(this)) return;
    mergeCaptions(editor_, clip_.id);
}

void CaptionRow::deleteCaption() {
    if (isRetired(this)) return;
    // The deletion works on the selection, so this clip has to replace it first; otherwise
    // whatever else was selected would be deleted.
    editor_.setSelectedClips({clip_.id});
    editor_.deleteSelectedClips();
}

void CaptionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_ || hovering_) {
        p.setPen(Qt::NoPen);
        // A row both selected and hovered takes the stronger, selected tint.
        p.setBrush(whiteAt(selected_ ? 0.08 : 0.04));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Smoothing is turned off to keep the one-pixel separator sharp. It starts at 40, where the
    // text does: 6 of margin, 24 of number and 10 of spacing. In a row narrower than that its
    // width is 0.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(40, height() - 1, std::max(0, width() - 40), 1), whiteAt(0.09));
}

void CaptionRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        goTo();
        // Accepting the press keeps it from going on to the parent widget.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CaptionRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    showTime();
    update();
}

void CaptionRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    showTime();
    update();
}

void CaptionRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const QPointer<CaptionRow> row(this);
    menu.addAction(QString::fromUtf8(goToTitle), [row] {
        if (row) row->goTo();
    });
    menu.addAction(QString::fromUtf8(mergeTitle), [row] {
        if (row) row->mergeWithNext();
    });
    menu.addSeparator();
    menu.addAction(QString::fromUtf8(deleteTitle), [row] {
        if (row) row->deleteCaption();
    });
    menu.exec(event->globalPos());
}

}  // namespace pelmora
