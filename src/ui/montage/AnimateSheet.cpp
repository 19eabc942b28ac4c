/*
 * Offers a choice of motion styles and applies the chosen one to the clips, either at once by
 * rules or through a Claude run that goes on in the background. The style, beat and scope choices
 * are kept in the sheet and read when a run starts. Both ways report through busy_, error_ and
 * result_, and showStatus has to be called after these change, since it alone turns them into the
 * status row and the buttons' state. Separately, follow keeps the beat switch and the scope picker
 * in step with the project and the selection.
 */
#include "ui/montage/AnimateSheet.h"

#include <cmath>

#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/MotionDirector.h"
#include "editor/MotionDirectorAI.h"
#include "editor/ProjectEditor.h"
#include "platform/core/FailureText.h"
#include "platform/core/Task.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/SheetHeader.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/montage/inspector/MotionPreview.h"
#include "ui/shell/AdaptiveGrid.h"

namespace pelmora {

namespace {

// The card's size hint, preview placement, painting and blurb measurement all build on these
// numbers, so a change here moves them together.
constexpr int styleCardPadding = 8;
constexpr int styleCardGap = 6;
constexpr double styleCardPreviewRadius = 10;

QString sheetString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont styleCardTitleFont() { return makeInterfaceFont(12.5, QFont::DemiBold); }
QFont styleCardBlurbFont() { return makeInterfaceFont(10.5); }

// One client pointer shared by all sheets, null until setClaudeClient is called. Nothing here
// deletes it, so ownership stays with whoever set it.
ClaudeClient*& animateSheetClient() {
    static ClaudeClient* client = nullptr;
    return client;
}

}  // namespace

// --- MotionStyleCard -------------------------------------------------------------------------------

MotionPreset MotionStyleCard::previewPreset(MotionStyle style) {
    switch (style) {
        case MotionStyle::premium: return MotionPreset::lineReveal;
        case MotionStyle::punchy: return MotionPreset::kinetic;
        case MotionStyle::playful: return MotionPreset::springy;
        case MotionStyle::cinematic: return MotionPreset::tracking;
        case MotionStyle::glitch: return MotionPreset::decode;
        case MotionStyle::minimal: return MotionPreset::slideUp;
    }
    // Reached only by a value outside the listed styles; leaving out a default case lets compilers
    // warn when a new style has no preview.
    return MotionPreset::fade;
}

MotionStyleCard::MotionStyleCard(MotionStyle style, bool selected, Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent), style_(style), selected_(selected) {
    const QString title = sheetString(makeTitle(style));
    setText(title);
    setAccessibleName(title);
    // These texts are also what the card paints: paintEvent draws text() as the title and the
    // accessible description as the blurb.
    setAccessibleDescription(sheetString(blurb(style)));
    setObjectName(QStringLiteral("styleCard-") + sheetString(getRawValue(style)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    preview_ = new MotionPreview(scheduler, this);
    preview_->setSample(MotionSample::entrance(previewPreset(style)), true, MotionPreview::makeDefaultLook());
    // The preview sits 4 inside the dark picture box, so its radius is 4 smaller, 10 - 4 = 6,
    // which keeps the two curves parallel.
    preview_->setCornerRadius(styleCardPreviewRadius - 4);
}

// The height of the longest blurb wrapped in a card of the sheet's three columns (the cards
// share one height, so every blurb reads whole).
static double styleCardBlurbHeight() {
    // The 3 columns and the gaps of 10 must match the grid built in the AnimateSheet constructor.
    // For instance, a sheet 640 wide with margins of 20 gives (640 - 40 - 20) / 3 = 193.3, floored
    // to 193, and 193 - 16 = 177 for the text.
    const double cardWidth = (AnimateSheet::sheetWidth - 2 * AnimateSheet::margin - 2 * 10) / 3.0;
    const double textWidth = std::floor(cardWidth) - 2 * styleCardPadding;
    const QFontMetricsF metrics(styleCardBlurbFont());
    // Starts at two lines, so the cards keep that much room even when every blurb is shorter.
    double tallest = 2 * metrics.lineSpacing();
    for (MotionStyle style : allCases<MotionStyle>()) {
        // The huge height leaves the width as the only limit, so the box returned is as tall as
        // the wrapped text needs.
        const QRectF box = metrics.boundingRect(QRectF(0, 0, textWidth, 1e6),
                                                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                sheetString(blurb(style)));
        tallest = std::max(tallest, std::ceil(box.height()));
    }
    return tallest;
}

QSize MotionStyleCard::sizeHint() const {
    const double title = QFontMetricsF(styleCardTitleFont()).height();
    const double blurbLines = styleCardBlurbHeight();
    // Adds up the parts in the order paintEvent stacks them; a part added there needs its height
    // here, or the blurb loses room.
    const double h = styleCardPadding * 2 + previewHeight + styleCardGap + title + styleCardGap + blurbLines;
    return {160, int(std::ceil(h))};
}

// A card may become narrow but not lower, which keeps the full height for the wrapped blurb.
QSize MotionStyleCard::minimumSizeHint() const { return {60, sizeHint().height()}; }

void MotionStyleCard::setSelected(bool selected) {
    // chooseStyle calls this on every card, so the early return limits repainting to the cards
    // whose state changes.
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void MotionStyleCard::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    // The preview plays only while the pointer is over its card.
    preview_->setPlaying(hovering_);
    update();
}

void MotionStyleCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Leaves a border of 4 around the preview inside the picture box: a card 200 wide puts it at x
    // = 12 with a width of 200 - 16 - 8 = 176.
    preview_->setGeometry(styleCardPadding + 4, styleCardPadding + 4, width() - 2 * styleCardPadding - 8,
                          previewHeight - 8);
}

void MotionStyleCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void MotionStyleCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void MotionStyleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double line = selected_ ? 1.5 : 1;
    // A pen is centred on its path, so the outline is pulled in by half its width; at 1.5 that is
    // 0.75, and nothing is cut off at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p.fillPath(shape, selected_ ? withAlpha(Theme::accent(), 0.12) : whiteAt(0.03));
    p.setPen(QPen(selected_ ? Theme::accent() : whiteAt(hovering_ ? 0.16 : 0.09), line));
    p.drawPath(shape);

    // Only the dark backing is painted here; the preview is a child widget, so it appears on top
    // of it.
    const QRectF pictureBox(styleCardPadding, styleCardPadding, width() - 2 * styleCardPadding, previewHeight);
    QPainterPath picture;
    picture.addRoundedRect(pictureBox, styleCardPreviewRadius, styleCardPreviewRadius);
    p.fillPath(picture, QColor(0, 0, 0, int(std::lround(0.4 * 255))));

    double y = pictureBox.bottom() + styleCardGap;
    const double textWidth = width() - 2 * styleCardPadding;
    p.setFont(styleCardTitleFont());
    p.setPen(Theme::textPrimary());
    const QFontMetricsF titleMetrics(styleCardTitleFont());
    p.drawText(QRectF(styleCardPadding, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
               titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + styleCardGap;
    p.setFont(styleCardBlurbFont());
    p.setPen(Theme::textSecondary());
    const QFontMetricsF blurbMetrics(styleCardBlurbFont());
    // The blurb gets the height left above the bottom padding, but never less than two lines, even
    // if the card is squeezed.
    p.drawText(QRectF(styleCardPadding, y, textWidth, std::max(height() - styleCardPadding - y,
                                                                 2 * blurbMetrics.lineSpacing())),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, accessibleDescription());
}

// --- AnimateSheet ----------------------------------------------------------------------------

void AnimateSheet::install() {
    TimelineSheets& sheets = TimelineSheets::installed();
    // A maker that is already set stays, so calling this again changes nothing.
    if (sheets.animate) return;
    sheets.animate = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new AnimateSheet(editor, parent);
    };
}

void AnimateSheet::setClaudeClient(ClaudeClient* client) { animateSheetClient() = client; }

AnimateSheet::AnimateSheet(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("animateSheet"));
    retireWithEditor(this, editor_);
    setFixedWidth(sheetWidth);
    // The sheet brings its own margins, so a surrounding dialog gives up its frame's. With any
    // other parent this whole step is skipped.
    if (auto* dialog = qobject_cast<QDialog*>(parent)) {
        if (QLayout* frame = dialog->layout()) {
            frame->setContentsMargins(0, 0, 0, 0);
            // The window takes the sheet's whole height: sized by itself it would stop at two
            // thirds of a short screen and squeeze the cards under the direction field.
            frame->setSizeConstraint(QLayout::SetFixedSize);
        }
        dialog->setWindowTitle(QStringLiteral("Animate"));
    }
    Scheduler& scheduler = editor_.getApp().getScheduler();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(16);

    // 1. Header.
    auto* lead = makeLabel(
        QStringLiteral("Pick a look. Every clip gets a motion designer's treatment: hierarchy, curves, timing."),
        Theme::caption(), Theme::textSecondary(), this);
    lead->setWordWrap(true);
    const SheetHeader header =
        makeSheetHeader(this, "sparkles", 14, QStringLiteral("Animate"), lead, [this] { dismiss(); });
    close_ = header.close;
    column->addLayout(header.layout);

    // 2. The styles.
    auto* stylesBox = new QWidget(this);
    AdaptiveGrid* grid = AdaptiveGrid::fixed(3, {10, 10}, stylesBox);
    for (MotionStyle style : allCases<MotionStyle>()) {
        auto* card = new MotionStyleCard(style, style == style_, scheduler, stylesBox);
        // The click goes through the sheet, which updates every card, so one style is always shown
        // as chosen.
        connect(card, &QAbstractButton::clicked, this, [this, style] { chooseStyle(style); });
        grid->addWidget(card);
        cards_.push_back(card);
    }
    column->addWidget(stylesBox);

    // 3. The direction.
    direction_ = new GrowingTextField({1, 3}, this);
    direction_->setObjectName(QStringLiteral("animateDirection"));
    direction_->setPlaceholderText(
        QStringLiteral("Direction, if you like: \u201Cthe title lands on the drop, captions stay calm\u201D"));
    direction_->setInsets(10, 10);
    direction_->setBackdrop(0.06, 9);
    column->addWidget(direction_);

    // 4. Options.
    auto* options = new QHBoxLayout;
    options->setSpacing(18);
    // The callback stores the user's wish in onBeatChoice_, apart from what the switch shows,
    // because follow may show it off when there are no beats.
    onBeat_ = new Switch(QStringLiteral("Land on the beat"), true, [this](bool on) {
        onBeatChoice_ = on;
        onBeat_->setOn(on);
    }, Switch::Size::small, this);
    options->addWidget(onBeat_);
    scope_ = new SegmentedControl(
        SegmentedControl::titled({QStringLiteral("Whole video"), QStringLiteral("Selected clips")}), 0,
        [this](int index) { selectedOnly_ = index == 1; }, this);
    scope_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    options->addWidget(scope_);
    options->addStretch(1);
    column->addLayout(options);

    // 5. Status.
    status_ = new QWidget(this);
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    spinner_ = new Spinner(14, status_);
    statusRow->addWidget(spinner_);
    statusSymbol_ = new QLabel(status_);
    statusRow->addWidget(statusSymbol_);
    statusText_ = makeLabel({}, Theme::body(), Theme::textSecondary(), status_);
    statusText_->setWordWrap(true);
    statusRow->addWidget(statusText_, 1);
    column->addWidget(status_);

    // 6. Actions.
    auto* actions = new QHBoxLayout;
    quick_ = new QuietButton(QStringLiteral("Quick style \u00B7 free"), this);
    quick_->setToolTip(QStringLiteral("Applied instantly by rules, on this computer"));
    connect(quick_, &QAbstractButton::clicked, this, [this] { applyQuick(); });
    actions->addWidget(quick_);
    actions->addStretch(1);
    direct_ = new PrimaryButton(QStringLiteral("Direct with Claude"), this);
    direct_->setSymbol("sparkles");
    direct_->setToolTip(QStringLiteral("Claude plans the motion, looks at the rendered frames, and refines it"));
    connect(direct_, &QAbstractButton::clicked, this, [this] { startDirect(); });
    actions->addWidget(direct_);
    column->addLayout(actions);

    // When shown: on the beat when the timeline has beat markers.
    onBeatChoice_ = !editor_.getBeatTimes().empty();
    // A project change can add or remove beat markers, and a selection change decides whether the
    // scope picker is shown.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::selectedClips) follow();
    });
    follow();
    showStatus();
}

// A run may still be going. Its callbacks hold a weak pointer to this flag and check it before
// they touch the sheet.
AnimateSheet::~AnimateSheet() { *alive_ = false; }

// The sheet holds only a reference, while a background run needs shared ownership of the editor.
// Gives null when the app is not an AppModel, or when the editor it shares is no longer the one
// this sheet was opened for.
std::shared_ptr<ProjectEditor> AnimateSheet::sharedEditor() const {
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    if (!app) return nullptr;
    std::shared_ptr<ProjectEditor> shared = app->shareEditor();
    return shared.get() == &editor_ ? shared : nullptr;
}

// No value stands for the whole video. With "Selected clips" chosen but nothing selected, the
// result is also no value, not an empty set, which fits the scope picker being hidden then. The
// set is a copy, so later selection changes do not alter a run's targets.
std::optional<std::set<Uuid>> AnimateSheet::targetIDs() const {
    const std::set<Uuid>& selected = editor_.getSelectedClips();
    if (selectedOnly_ && !selected.empty()) return selected;
    return std::nullopt;
}

bool AnimateSheet::effectiveOnBeat() const { return onBeatChoice_ && !editor_.getBeatTimes().empty(); }

void AnimateSheet::follow() {
    if (isRetired(this)) return;
    const bool beats = !editor_.getBeatTimes().empty();
    onBeat_->setEnabled(beats);
    // The stored choice is left alone: if it is on and the markers go, the switch shows off and is
    // disabled, and when markers come back it shows on again.
    onBeat_->setOn(onBeatChoice_ && beats);
    onBeat_->setToolTip(QString::fromUtf8(beats ? beatHelp : noBeatHelp));
    scope_->setVisible(!editor_.getSelectedClips().empty());
    scope_->setSelected(selectedOnly_ ? 1 : 0);
}

void AnimateSheet::chooseStyle(MotionStyle style) {
    style_ = style;
    for (MotionStyleCard* card : cards_) card->setSelected(card->style() == style);
}

void AnimateSheet::applyQuick() {
    if (isRetired(this) || busy_) return;
    // An old error has to go first, because showStatus prefers an error to a result and would hide
    // the new outcome.
    error_.reset();
    result_ = MotionDirector::applyStyle(editor_, style_, effectiveOnBeat(), targetIDs());
    showStatus();
}

void AnimateSheet::startDirect() {
    if (isRetired(this) || busy_) return;
    error_.reset();
    result_.reset();
    // Set before the first showStatus, which disables both buttons; together with the check at the
    // top this allows one run at a time.
    busy_ = readingText;
    showStatus();
    std::shared_ptr<ProjectEditor> shared = sharedEditor();
    // Without shared ownership no run starts, and busy_ is cleared again so that the buttons come
    // back and the message can show.
    if (!shared) {
        busy_.reset();
        error_ = MotionDirector::kClosedMessage;
        showStatus();
        return;
    }
    // The run outlives the sheet when it is closed: it writes into the sheet only while the
    // sheet is still there.
    const std::weak_ptr<bool> alive = alive_;
    auto progress = [this, alive](std::string text) {
        // Expiry is tested first, as locking an expired pointer gives null, which must not be
        // dereferenced.
        if (alive.expired() || !*alive.lock()) return;
        busy_ = std::move(text);
        showStatus();
    };
    std::string direction = direction_->toPlainText().toStdString();
    // The direction, beat choice and targets are taken as they stand now, so editing the sheet
    // during the run does not change it. The shared editor is moved into the call, and the
    // progress callback may fire many times before the outcome arrives.
    startTask(MotionDirector::animateWithAI(std::move(shared), animateSheetClient(), style_,
                                            std::move(direction), effectiveOnBeat(), targetIDs(),
                                            std::move(progress)),
              std::function<void(TaskResult<std::string>)>([this, alive](TaskResult<std::string> outcome) {
                  if (alive.expired() || !*alive.lock()) return;
                  if (outcome.failed()) {
                      error_ = failureText(outcome.error(), "Something went wrong.");
                  } else {
                      result_ = outcome.get();
                  }
                  // Cleared before showStatus, which tests busy_ first and would otherwise keep
                  // showing the last progress text.
                  busy_.reset();
                  showStatus();
              }));
}

void AnimateSheet::dismiss() {
    // Inside a dialog, closing the window is enough; elsewhere the editor's flag is cleared
    // instead.
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget())) {
        dialog->close();
        return;
    }
    editor_.setShowsAnimate(false);
}

// Shows one state in a fixed order: busy, then error, then result, then an empty, hidden row. An
// error left in place therefore hides a result.
void AnimateSheet::showStatus() {
    const bool busy = busy_.has_value();
    quick_->setEnabled(!busy);
    direct_->setEnabled(!busy);
    spinner_->setVisible(busy);
    statusSymbol_->setVisible(false);
    if (busy) {
        statusText_->setText(QString::fromStdString(*busy_));
        statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::textSecondary().name()));
        status_->show();
    } else if (error_) {
        statusText_->setText(QString::fromStdString(*error_));
        statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::red().name()));
        status_->show();
    } else if (result_) {
        statusSymbol_->setPixmap(makeSymbolPixmap("checkmark.circle.fill", Theme::green(), 14));
        statusSymbol_->setVisible(true);
        statusText_->setText(QString::fromStdString(*result_));
        statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::green().name()));
        status_->show();
    } else {
        statusText_->clear();
        status_->hide();
    }
    // A wrapped message takes the rows it needs: the text's height at the width it has, and
    // the sheet's window grows to hold it.
    if (status_->isVisibleTo(this)) {
        int taken = 0;
        // Each visible mark takes its own width plus the row's spacing of 8: a spinner 14 wide
        // takes 22, and the text is measured at what remains of the sheet's inner width.
        for (QWidget* mark : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(statusSymbol_)})
            if (mark->isVisibleTo(status_)) taken += mark->sizeHint().width() + 8;
        const int room = sheetWidth - 2 * margin - taken;
        statusText_->setMinimumHeight(statusText_->heightForWidth(room));
    }
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget()); dialog && dialog->isVisible()) {
        // The layout is brought up to date first, so that adjustSize works from the new text
        // height. A dialog not yet on screen is left alone.
        layout()->activate();
        dialog->adjustSize();
    }
}

}  // namespace pelmora
