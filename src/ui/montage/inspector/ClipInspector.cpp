/*
 * Follows the inspected clip and keeps the header, the tab bar and one tab editor in step with it.
 * Changes settled in the ProjectEditor lead to follow(), which corrects the tab if the new clip
 * does not offer it, fills the header and tabs, and lets showEditor refresh the present editor or
 * replace it. An anchor takes its own path: followAnchor brings the panel up to date, finds the
 * section, and scrolls to it on a later turn of the event loop. The chosen tab is read from the
 * ProjectEditor each time, so a click in the tab bar only writes it there and the display follows
 * from the signal.
 */
#include "ui/montage/inspector/ClipInspector.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"
#include "ui/image/AdjustmentsEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/montage/inspector/AnimationEditor.h"
#include "ui/montage/inspector/AudioEditor.h"
#include "ui/montage/inspector/BaseEditor.h"
#include "ui/montage/inspector/BlockClipEditor.h"
#include "ui/montage/inspector/CaptionClipEditor.h"
#include "ui/montage/inspector/EffectsTabEditor.h"
#include "ui/montage/inspector/InspectorEditors.h"
#include "ui/montage/inspector/InspectorTabs.h"
#include "ui/montage/inspector/TextClipEditor.h"

namespace pelmora {

namespace {

// Used for measuring in sizeHint as well as for painting, so the row's height fits the text drawn.
QFont headerTitleFont() { return makeInterfaceFont(13, QFont::DemiBold); }
QFont headerSubtitleFont(bool timecode) {
    return timecode ? makeFixedDigitsFont(11, QFont::Normal) : makeInterfaceFont(11);
}
constexpr double headerSymbolSide = 16;
constexpr double headerGap = 8;

}  // namespace

// --- InspectorHeader -----------------------------------------------------------------------

InspectorHeader::InspectorHeader(QWidget* parent) : QWidget(parent) {
    setObjectName("inspectorHeader");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InspectorHeader::setContent(std::string symbol, QString title, QString subtitle,
                                 bool timecode) {
    // follow() passes the content on each playhead change too; equal content stops here and costs
    // no repaint.
    if (symbol == symbol_ && title == title_ && subtitle == subtitle_ && timecode == timecode_)
        return;
    symbol_ = std::move(symbol);
    title_ = std::move(title);
    subtitle_ = std::move(subtitle);
    timecode_ = timecode;
    setAccessibleName(title_);
    update();
}

QSize InspectorHeader::sizeHint() const {
    // The taller of the title line and the symbol sets the height. With a title line no taller
    // than 16, the row is 16 + 2 × 14 = 44 high.
    const double line = std::max(QFontMetricsF(headerTitleFont()).height(), headerSymbolSide);
    return {300, static_cast<int>(std::ceil(line + 2 * padding))};
}

void InspectorHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inside = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const double middle = inside.center().y();
    drawSymbol(p, symbol_, QRectF(inside.left(), middle - headerSymbolSide / 2, headerSymbolSide,
                                  headerSymbolSide),
               Theme::cyan());
    const QFont subtitleFont = headerSubtitleFont(timecode_);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // The subtitle is measured first because it is drawn whole, and the title gets what is left.
    // In a row 300 wide with a subtitle of 80, the title starts at 14 + 16 + 8 = 38 and has 286 -
    // 80 - 8 - 38 = 160 before it is elided.
    const double subtitleWidth = std::ceil(subtitleMetrics.horizontalAdvance(subtitle_));
    const double titleLeft = inside.left() + headerSymbolSide + headerGap;
    // The width stops at zero, so a narrow panel or a long subtitle never gives the title a
    // negative box.
    const QRectF titleBox(titleLeft, inside.top(),
                          std::max(0.0, inside.right() - subtitleWidth - headerGap - titleLeft),
                          inside.height());
    const QFont titleFont = headerTitleFont();
    p.setFont(titleFont);
    p.setPen(Theme::textPrimary());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, titleBox.width()));
    p.setFont(subtitleFont);
    p.setPen(Theme::textSecondary());
    p.drawText(inside, Qt::AlignRight | Qt::AlignVCenter, subtitle_);
}

// --- ClipInspector -------------------------------------------------------------------------

std::string ClipInspector::formatPercent(double fraction) {
    // Rounds to the nearest whole percent, halves away from zero: 0.125 becomes 12.5 and reads "13
    // %".
    return fmt::format("{} %", static_cast<long long>(std::round(fraction * 100)));
}

std::string ClipInspector::formatSeconds(double seconds) { return fmt::format("{:.1f} s", seconds); }

ClipInspector::HeaderText ClipInspector::makeHeaderText(const ProjectEditor& editor,
                                                        const Clip& clip) {
    // A selection summary takes precedence over the clip's own name and length. It is worded, so
    // the timecode flag stays off and the header uses the ordinary font.
    if (const std::optional<std::string> several = editor.getSelectionSummary())
        return {QString::fromStdString(*several), QStringLiteral("Changed together"), false};
    return {QString::fromStdString(clip.layer.name),
            QString::fromStdString(
                formatTimecodeFrames(clip.duration, editor.getProject().timeline.fps)),
            true};
}

// The find checks keep an editor that was installed earlier under the same id, so a replacement
// must be registered before this runs.
void ClipInspector::install() {
    MontageSlots::installed().clipInspector = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new ClipInspector(editor, parent);
    };
    if (!InspectorEditors::find("base")) {
        // The first member is the test a clip has to pass. It is left empty here and for audio,
        // while text, block and caption check the kind of the layer's content.
        InspectorEditors::install(
            "base", {{}, [](ProjectEditor& editor, const Clip& clip, const LayerEditing& editing,
                            QWidget* parent) -> InspectorEditor* {
                         return new BaseEditor(editor, clip, editing, parent);
                     }});
    }
    // The looks and effects of the clip's layer, and its own adjustments.
    if (!InspectorEditors::find("effects")) EffectsTabEditor::install();
    if (!InspectorEditors::find("adjust")) InspectorEditors::installLayerView<AdjustmentsEditor>("adjust");
    // The first tabs of a text, a block and a caption clip.
    if (!InspectorEditors::find("text")) {
        InspectorEditors::install(
            "text", {[](const Clip& clip) { return clip.layer.content.is<LayerContent::Text>(); },
                     [](ProjectEditor& editor, const Clip& clip, const LayerEditing& editing,
                        QWidget* parent) -> InspectorEditor* {
                         return new TextClipEditor(editor, clip, editing, parent);
                     }});
    }
    if (!InspectorEditors::find("block")) {
        InspectorEditors::install(
            "block", {[](const Clip& clip) { return clip.layer.content.is<LayerContent::Block>(); },
                      [](ProjectEditor& editor, const Clip& clip, const LayerEditing&,
                         QWidget* parent) -> InspectorEditor* {
                          return new BlockClipEditor(editor, clip, parent);
                      }});
    }
    if (!InspectorEditors::find("caption")) {
        InspectorEditors::install(
            "caption", {[](const Clip& clip) { return clip.layer.content.is<LayerContent::Caption>(); },
                        [](ProjectEditor& editor, const Clip& clip, const LayerEditing&,
                           QWidget* parent) -> InspectorEditor* {
                            return new CaptionClipEditor(editor, clip, parent);
                        }});
    }
    AnimationEditor::install();
    if (!InspectorEditors::find("audio")) {
        InspectorEditors::install(
            "audio", {{}, [](ProjectEditor& editor, const Clip& clip, const LayerEditing&,
                             QWidget* parent) -> InspectorEditor* {
                          return new AudioEditor(editor, clip, parent);
                      }});
    }
}

ClipInspector::ClipInspector(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), editing_(makeSelectedClipsEditing(editor)) {
    setObjectName("clipInspector");
    retireWithEditor(this, editor_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything visible sits in this one child, so follow() can hide it whole while the panel
    // itself stays in its slot and goes on listening.
    content_ = new QWidget(this);
    outer->addWidget(content_);

    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    header_ = new InspectorHeader(content_);
    stack->addWidget(header_);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(tabInset, 0, tabInset, 0);
    tabs_ = new InspectorTabs([this](const std::string& id) { editor_.setClipInspectorTab(id); },
                              content_);
    tabRow->addWidget(tabs_);
    stack->addLayout(tabRow);

    scroll_ = new QScrollArea(content_);
    scroll_->setObjectName("inspectorBody");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position: showEditor sets it back to the top
    // and scrollTo animates it.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    body_ = new QWidget;
    body_->setAutoFillBackground(false);
    auto* bodyStack = new QVBoxLayout(body_);
    bodyStack->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    bodyStack->setSpacing(bodyPadding);
    // The stretch stays last in the body and takes the spare height, which keeps a short editor at
    // the top.
    bodyStack->addStretch(1);
    scroll_->setWidget(body_);
    stack->addWidget(scroll_, 1);

    // The anchor has a case of its own because it asks for a scroll; the other fields listed only
    // need the panel brought up to date.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        switch (field) {
            case EditorField::project:
            case EditorField::selectedClips:
            case EditorField::playhead:
            case EditorField::isPlaying:
            case EditorField::clipInspectorTab:
                follow();
                break;
            case EditorField::inspectorAnchor:
                followAnchor();
                break;
            default:
                break;
        }
    });
    // A clip may already be inspected when the panel is made, and no signal would announce it.
    follow();
}

// Brings the whole panel in line with the editor's present state. It can be called at any time and
// repeated, since unchanged parts are refreshed in place.
void ClipInspector::follow() {
    if (isRetired(this)) return;
    const std::optional<Clip> clip = editor_.getInspectedClip();
    if (!clip) {
        // Forgetting the id makes the tab check run again even if the same clip comes back.
        shownID_.reset();
        dropEditor();
        content_->hide();
        return;
    }
    const std::vector<InspectorTab> shownTabs = InspectorEditors::listShownTabs(*clip);
    // The tab is checked only when another clip comes in. If "caption" is chosen and the new clip
    // offers just "base" and "audio", in that order, "base" is chosen instead.
    if (!shownID_ || *shownID_ != clip->id) {
        // Must be set before the tab is corrected: the change leads back into this method, which
        // then finds the clip known, skips this block and goes on to show it.
        shownID_ = clip->id;
        const std::string& chosen = editor_.getClipInspectorTab();
        const bool offered = std::any_of(shownTabs.begin(), shownTabs.end(),
                                         [&](const InspectorTab& t) { return t.id == chosen; });
        if (!offered && !shownTabs.empty()) {
            // The change comes straight back here and shows the corrected tab.
            editor_.setClipInspectorTab(shownTabs.front().id);
            return;
        }
    }
    content_->show();
    const HeaderText text = makeHeaderText(editor_, *clip);
    header_->setContent(std::string(clip->layer.content.getSymbolName()), text.title, text.subtitle,
                        text.timecode);
    tabs_->setTabs(shownTabs);
    tabs_->setSelection(editor_.getClipInspectorTab());
    showEditor(*clip);
}

// Makes an editor only when the key changes; otherwise the present one gets the new clip and keeps
// its widgets and the scroll position.
void ClipInspector::showEditor(const Clip& clip) {
    const InspectorEditorMaker* maker = InspectorEditors::resolve(editor_.getClipInspectorTab(), clip);
    if (!maker) {
        dropEditor();
        return;
    }
    // The maker stands for the tab. The content's variant index is part of the key because a clip
    // can keep its id while its content becomes another kind, which the old editor was not made
    // for.
    const EditorKey key{maker, clip.id, clip.layer.content.value.index()};
    if (current_ && key_ == key) {
        current_->refresh(clip);
        return;
    }
    // Comes before key_ is set below, because dropEditor clears the key.
    dropEditor();
    current_ = maker->make(editor_, clip, editing_, body_);
    ++made_;
    key_ = key;
    // A maker that returns null leaves the body empty. The test above also needs current_, so the
    // next call asks the maker again despite the equal key.
    if (!current_) return;
    auto* bodyStack = static_cast<QVBoxLayout*>(body_->layout());
    // Index 0 puts the editor above the stretch.
    bodyStack->insertWidget(0, current_);
    current_->show();
    // A newly made editor starts at the top, not where the previous one was scrolled to.
    scroll_->verticalScrollBar()->setValue(0);
}

void ClipInspector::dropEditor() {
    key_.reset();
    if (!current_) return;
    // Later: the editor may be inside one of its own callbacks, or hold the mouse.
    current_->hide();
    // Hidden before this, the outgoing editor takes no room in the layout beside its successor
    // while it waits to be deleted.
    current_->deleteLater();
    current_ = nullptr;
}

// Uses up a request to scroll to a section of the inspected clip's editor.
void ClipInspector::followAnchor() {
    if (isRetired(this)) return;
    const std::optional<std::string> anchor = editor_.getInspectorAnchor();
    if (!anchor) return;
    // The editor of the clip shown now, should the anchor come before the selection's news.
    follow();
    // A guarded pointer, because the section may be destroyed before the timer below fires.
    QPointer<QWidget> section = current_ ? current_->findAnchor(*anchor) : nullptr;
    // Cleared even when no section was found, so a request is used once. The signal this may raise
    // ends at the empty check above.
    editor_.setInspectorAnchor(std::nullopt);
    if (!section) return;
    // Once the body is laid out, with the section where it will stay.
    QTimer::singleShot(0, this, [this, section] { scrollTo(section); });
}

void ClipInspector::scrollTo(QPointer<QWidget> section) {
    // The tab or clip may have changed since the timer was set. A section of a dropped editor can
    // still be alive then, but it no longer belongs to current_.
    if (!section || !current_ || !current_->isAncestorOf(section)) return;
    // Runs any pending layout now, so the section's position read below is its final one.
    body_->layout()->activate();
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A section near the end cannot reach the top of the view: at y 900 with a bar maximum of 600,
    // the scroll ends at 600.
    const int target = std::clamp(section->mapTo(body_, QPoint(0, 0)).y(),
                                  bar->minimum(), bar->maximum());
    const int from = bar->value();
    Motion::animate(this, "anchor", std::chrono::milliseconds(anchorScrollMs),
                    Motion::Curve::easeOut, [bar, from, target](double t) {
                        // Straight interpolation over the eased t: from 100 to 500, t = 0.5 gives
                        // 300.
                        bar->setValue(static_cast<int>(std::lround(from + (target - from) * t)));
                    });
}

}  // namespace pelmora
