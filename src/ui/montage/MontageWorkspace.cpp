/*
 * Builds the montage screen as a set of slots around an editor and keeps it in step with that
 * editor. installMontageViews() fills the shared factory table, which the dock and the workspace
 * read while they are constructed, so it has to run before them. User input goes to the editor or
 * its player, and the widgets change when the editor's settled signal comes back. The timeline has
 * two heights, the chosen one and the one the window has room for. The workspace paints the cards
 * behind its slots, and the slots themselves draw only placeholder text.
 */
#include "ui/montage/MontageWorkspace.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/EditorTools.h"
#include "editor/ProjectEditor.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/Motion.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/AnimateSheet.h"
#include "ui/montage/StudySheet.h"
#include "ui/montage/ClipMenu.h"
#include "ui/montage/ClipView.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/MontageSidePanels.h"
#include "ui/montage/MusicEditSheet.h"
#include "ui/montage/PreviewArea.h"
#include "ui/montage/RushSheet.h"
#include "ui/montage/TimelineView.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/ProjectInspector.h"
#include "ui/prompt/PromptBarViews.h"
#include "ui/shell/SharedViews.h"
#include "ui/shell/UnbuiltViews.h"
#include "video/MontagePlayer.h"
#include "ui/montage/TransportBar.h"

namespace pelmora {
namespace {

QColor workspaceBackground() { return QColor::fromRgbF(0.016f, 0.024f, 0.067f); }

// Height of the AI bar's slot while it is only a placeholder, and the least height reserved for
// the bar when the timeline's room is worked out.
constexpr int promptHeight = 52;

// The title comes as a string_view, which need not end in a zero byte, so its length is passed
// along with the pointer.
QString panelTitle(MontagePanel panel) {
    const std::string_view title = getTitle(panel);
    return QString::fromUtf8(title.data(), static_cast<int>(title.size()));
}

// The slot of an installed view, or the placeholder saying what will appear there.
MontageSlot* makeSlot(const QString& title, const MontageSlots::Factory& factory,
                      ProjectEditor& editor, QWidget* parent,
                      std::optional<UnbuiltView> view = std::nullopt) {
    // The placeholder is built first in any case, because the factory needs a parent widget to
    // make its view in. It remains the result when there is no factory or the factory returns
    // null.
    auto* slot = new MontageSlot(title, nullptr, parent);
    if (view) {
        const std::string_view line = UnbuiltViews::emptyLine(*view);
        slot->setEmptyLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    if (factory) {
        if (QWidget* content = factory(editor, slot)) {
            // The content was made as a child of the placeholder. deleteLater() waits for the
            // event loop, and by then the new slot has taken the content over, so it is not
            // destroyed along with its first parent.
            slot->deleteLater();
            slot = new MontageSlot(title, content, parent);
            content->setParent(slot);
        }
    }
    return slot;
}

}  // namespace

// Can be called again without replacing the slots' views: the hook and the slots handled here are
// written only while they are empty, so a view put there earlier wins.
void installMontageViews() {
    // A secondary click on a clip opens its menu.
    if (!ClipView::menuHook()) ClipView::menuHook() = &ClipMenu::popUp;
    // The timeline fills its slot unless another view was installed there first.
    MontageSlots& views = MontageSlots::installed();
    installMontageSidePanels();
    if (!views.clipInspector) ClipInspector::install();
    AnimateSheet::install();
    StudySheet::install();
    RushSheet::install();
    MusicEditSheet::install();
    if (!views.projectInspector) views.projectInspector = &ProjectInspector::make;
    if (!views.promptBar) views.promptBar = &makeMontagePromptBar;
    if (!views.timelineView) {
        views.timelineView = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
            return new TimelineView(editor, parent);
        };
    }
}

// A function-local static is created on the first call, so code that runs during start-up can
// register a factory without depending on the order in which other statics are initialised.
MontageSlots& MontageSlots::installed() {
    static MontageSlots installedSlots;
    return installedSlots;
}

// --- MontageSlot -------------------------------------------------------------------------------

MontageSlot::MontageSlot(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), title_(title), content_(content) {
    setAccessibleName(title);
    // With null content no layout is made, and paintEvent() draws the title and the empty line
    // instead.
    if (content_) {
        // The slot takes the size its view asks for (the prompt bar grows with its rows).
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content_);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        content_->show();
    }
}

void MontageSlot::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    setAccessibleName(title);
    update();
}

void MontageSlot::setEmptyLine(const QString& line) {
    if (line == emptyLine_) return;
    emptyLine_ = line;
    update();
}

void MontageSlot::paintEvent(QPaintEvent*) {
    // Installed content covers the slot, so the placeholder text is drawn only without it.
    if (content_) return;
    QPainter p(this);
    p.setFont(Theme::bodyMedium());
    p.setPen(Theme::textSecondary());
    const QRectF inside = QRectF(rect()).adjusted(16, 14, -16, -14);
    p.drawText(inside, Qt::AlignLeft | Qt::AlignTop, title_);
    if (emptyLine_.isEmpty()) return;
    // One line, cut short where the slot is narrow.
    // A slot too low for two lines (the AI bar) has it after the title.
    const QFont font = Theme::body();
    const QFontMetricsF metrics(font);
    const QFontMetricsF titleMetrics(Theme::bodyMedium());
    QRectF line(inside.left(), inside.top() + titleMetrics.height() + 4, inside.width(),
                metrics.height());
    if (line.bottom() > inside.bottom()) {
        const double after = titleMetrics.horizontalAdvance(title_) + 12;
        line = QRectF(inside.left() + after, inside.top(), inside.width() - after,
                      titleMetrics.height());
    }
    p.setFont(font);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(emptyLine_, Qt::ElideRight, line.width()));
}

void MontageSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Gives the content the full rectangle at once, which agrees with the layout's zero margins.
    if (content_) content_->setGeometry(rect());
}

// --- TimelineResizeHandle ----------------------------------------------------------------------

TimelineResizeHandle::TimelineResizeHandle(std::function<double()> height,
                                           std::function<void(double)> setHeight, QWidget* parent)
    : QWidget(parent), height_(std::move(height)), setHeight_(std::move(setHeight)) {
    setObjectName("timelineResizeHandle");
    setFixedHeight(stripHeight);
    setCursor(Qt::SizeVerCursor);
}

void TimelineResizeHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAt(0.16));
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, (height() - 3) / 2.0, 40, 3), 1.5, 1.5);
}

void TimelineResizeHandle::mousePressEvent(QMouseEvent* event) {
    // Ignoring the press lets the parent widget have it. pressAt_ stays empty, so the moves that
    // follow do nothing.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressAt_ = event->position();
}

void TimelineResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    const QPointF translation = event->position() - *pressAt_;
    // start_ stays empty until the pointer has gone minDistance from the press. A move of (6, 7)
    // is about 9.2 and still counts as a click, while (6, 8) is exactly 10 and begins the drag.
    // The height is read at that moment and not at the press.
    if (!start_) {
        if (std::hypot(translation.x(), translation.y()) < minDistance) return;
        start_ = height_();
    }
    setHeight_(std::min(std::max(*start_ - translation.y(), minHeight), maxHeight));
}

void TimelineResizeHandle::mouseReleaseEvent(QMouseEvent*) {
    // Read before the reset, because start_ is the only sign that the press became a drag. A plain
    // click therefore never calls ended_, and dragStart() is already empty by the time ended_
    // runs.
    const bool resized = start_.has_value();
    pressAt_.reset();
    start_.reset();
    if (resized && ended_) ended_();
}

// --- MontageDock -------------------------------------------------------------------------------

MontageDock::MontageDock(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("montageDock");
    retireWithEditor(this, editor_);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // One button for each panel. A click only sets the editor's panel; the button's selected look
    // is changed by follow() once the editor reports the field as settled, so a panel chosen
    // elsewhere is shown the same way.
    for (MontagePanel panel : allCases<MontagePanel>()) {
        auto* button = new DockButton(panelTitle(panel), std::string(getSymbol(panel)),
                                      editor_.getMontagePanel() == panel, false,
                                      [this, panel] { editor_.setMontagePanel(panel); }, content);
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(QString::fromStdString("dock-" + std::string(getRawValue(panel))));
        // Tested only when a panel host is installed. Without one the slot is a placeholder for
        // whichever panel is chosen, so the buttons all stay enabled.
        if (MontageSlots::installed().panelHost && !MontagePanels::has(panel)) {
            // No dead end: a panel that is not built yet cannot be chosen, and its help says so.
            button->setEnabled(false);
            const std::optional<UnbuiltView> view = UnbuiltViews::viewOf(panel);
            // A panel without an entry in UnbuiltViews gets a general sentence made from its
            // title.
            button->setToolTip(QString::fromStdString(
                view ? UnbuiltViews::message(*view)
                     : panelTitle(panel).toStdString() + " isn't available in this build yet."));
        }
        column->addWidget(button);
        buttons_.emplace_back(panel, button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ToolDock(content, nullptr, this));
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::montagePanel) follow();
    });
}

DockButton* MontageDock::button(MontagePanel panel) const {
    for (const auto& [key, button] : buttons_) {
        if (key == panel) return button;
    }
    // Null when the panel has no button, so callers have to check.
    return nullptr;
}

// Sets the state of all the buttons, which clears the old selection and marks the new one in a
// single pass.
void MontageDock::follow() {
    for (const auto& [panel, button] : buttons_) {
        button->setSelected(editor_.getMontagePanel() == panel);
    }
}

// --- MontageWorkspace --------------------------------------------------------------------------

MontageWorkspace::MontageWorkspace(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("montageWorkspace");
    retireWithEditor(this, editor_);
    // The workspace has to be able to hold the keyboard focus, since its single keys arrive
    // through keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    const MontageSlots& views = MontageSlots::installed();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* upper = new QWidget(this);
    auto* row = new QHBoxLayout(upper);
    row->setContentsMargins(padding, padding, padding, 0);
    row->setSpacing(padding);
    dock_ = new MontageDock(editor_, upper);
    row->addWidget(dock_);
    // The title names the panel that MontagePanels::shown() answers for the editor's choice, not
    // the raw choice. The settled handler below uses the same call, so the two have to change
    // together.
    panel_ = makeSlot(panelTitle(MontagePanels::shown(editor_.getMontagePanel())),
                      views.panelHost, editor_, upper);
    panel_->setFixedWidth(panelWidth);
    row->addWidget(panel_);

    auto* centre = new QWidget(upper);
    auto* centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 10);
    centreColumn->setSpacing(0);
    preview_ = new PreviewArea(editor_, centre);
    centreColumn->addWidget(preview_, 1);
    prompt_ = makeSlot("AI bar", views.promptBar, editor_, centre);
    // A placeholder has no layout to give it a size, so its height is fixed here. An installed bar
    // sets the height through followPromptHeight() instead.
    if (!prompt_->content()) prompt_->setFixedHeight(promptHeight);
    // The AI bar takes two rows in a narrow window: the timeline then gives up what the
    // preview's third needs.
    if (prompt_->content()) prompt_->content()->installEventFilter(this);
    centreColumn->addWidget(prompt_);
    row->addWidget(centre, 1);

    inspectorColumn_ = new QWidget(upper);
    inspectorColumn_->setFixedWidth(inspectorWidth);
    auto* inspectorStack = new QVBoxLayout(inspectorColumn_);
    inspectorStack->setContentsMargins(0, 0, 0, 0);
    clipInspector_ = makeSlot("Clip", views.clipInspector, editor_, inspectorColumn_);
    projectInspector_ = makeSlot("Project", views.projectInspector, editor_, inspectorColumn_);
    // Both inspectors share one column and followInspector() shows one of them at a time, so the
    // column keeps its width through a swap.
    inspectorStack->addWidget(clipInspector_);
    inspectorStack->addWidget(projectInspector_);
    row->addWidget(inspectorColumn_);
    root->addWidget(upper, 1);

    // A drag starts from the height shown (a short window may show less than the chosen one).
    handle_ = new TimelineResizeHandle([this] { return double(timeline_->height()); },
                                       [this](double height) { setTimelineHeight(height); }, this);
    // Storing waits for the end of the drag, so the moves in between change only the layout and
    // not the settings.
    handle_->setOnEnd([this] { rememberTimelineHeight(); });
    root->addWidget(handle_);

    timelineBox_ = new QWidget(this);
    auto* timelineLayout = new QVBoxLayout(timelineBox_);
    timelineLayout->setContentsMargins(padding, 0, padding, padding);
    timeline_ = makeSlot("Timeline view…", views.timelineView, editor_, timelineBox_);
    timelineLayout->addWidget(timeline_);
    root->addWidget(timelineBox_);
    double startHeight = initialTimelineHeight;
    // Only an AppModel has stored settings. With another kind of app, or with no usable number
    // kept, the timeline starts at initialTimelineHeight.
    if (auto* app = dynamic_cast<AppModel*>(&editor_.getApp())) {
        if (const std::optional<double> kept = app->getDefaults().number(timelineHeightKey);
            kept && std::isfinite(*kept))
            startHeight = std::clamp(*kept, TimelineResizeHandle::minHeight,
                                     TimelineResizeHandle::maxHeight);
    }
    // Comes after the slots are built, because applyTimelineHeight() reads both prompt_ and
    // timeline_.
    setTimelineHeight(startHeight);

    // Clicks on the bars and the slots leave the keys with the workspace.
    for (QWidget* child : findChildren<QWidget*>()) {
        // Only buttons lose their focus policy; other widgets that take focus, such as text
        // fields, keep theirs. The loop sees just the children that exist now.
        if (child->focusPolicy() != Qt::NoFocus && qobject_cast<QAbstractButton*>(child)) {
            child->setFocusPolicy(Qt::NoFocus);
        }
    }

    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::montagePanel) {
            panel_->setTitle(panelTitle(MontagePanels::shown(editor_.getMontagePanel())));
        }
        if (field == EditorField::project || field == EditorField::selectedClips ||
            field == EditorField::playhead || field == EditorField::isPlaying) {
            followInspector();
        }
    });
    // The first call picks the inspector without a fade, because inspected_ is still empty.
    followInspector();
}

// Stores the value as given. Both callers here, the resize handle and the constructor, have
// already limited it to the handle's range.
void MontageWorkspace::setTimelineHeight(double height) {
    timelineHeight_ = height;
    applyTimelineHeight();
}

void MontageWorkspace::applyTimelineHeight() {
    // The chosen height stays in timelineHeight_ while only the shown one is cut down, so a window
    // made taller again gives the timeline its height back.
    double shown = timelineHeight_;
    // Before the first layout the workspace has no height of its own yet.
    if (testAttribute(Qt::WA_Resized) || isVisible()) {
        // The preview keeps at least a third of the window's height, and the upper row never
        // less than its least height.
        const double previewThird = window()->height() / 3.0;
        const int barHeight = prompt_->content() ? prompt_->content()->sizeHint().height() : 0;
        const double bar = std::max(promptHeight, barHeight);
        // The 10 is the centre column's bottom margin and padding is the upper row's top margin.
        // In a window 900 high with the 52 bar this is 300 + 52 + 10 + 8 = 370. In one 600 high
        // the sum is 270, so upperLeast holds it at 300.
        const double upper = std::max<double>(upperLeast, previewThird + bar + 10 + padding);
        // What is left after the grip and the margin under the timeline. With a workspace 860 high
        // and an upper row of 370 it is 860 - 370 - 8 - 8 = 474, so a chosen 600 is shown as 474.
        const double room = height() - upper - TimelineResizeHandle::stripHeight - padding;
        // The least height is applied last and therefore wins over the room: in a very short
        // window the timeline keeps its 180 and the upper row gets less.
        shown = std::max(std::min(shown, room), TimelineResizeHandle::minHeight);
    }
    timeline_->setFixedHeight(static_cast<int>(std::lround(shown)));
}

void MontageWorkspace::rememberTimelineHeight() {
    // Keeps the chosen height rather than the shown one, so a short window does not overwrite the
    // choice. Nothing is stored when the app is not an AppModel.
    if (auto* app = dynamic_cast<AppModel*>(&editor_.getApp()))
        app->getDefaults().setNumber(timelineHeightKey, timelineHeight_);
}

void MontageWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyTimelineHeight();
}

void MontageWorkspace::followPromptHeight() {
    // The slot's layout keeps the height it gave last: the slot is told the bar's own.
    prompt_->setFixedHeight(prompt_->content()->sizeHint().height());
    // The timeline is fitted again because the bar's height is part of what the upper row needs.
    applyTimelineHeight();
}

bool MontageWorkspace::eventFilter(QObject* watched, QEvent* event) {
    // The filter only watches. It returns the base class's answer, so the bar still receives its
    // events.
    const bool taken = QWidget::eventFilter(watched, event);
    // Comparing heights ends the loop: fixing the slot's height sends the bar another Resize, and
    // by then the two heights agree.
    if (watched == prompt_->content() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) &&
        prompt_->content()->sizeHint().height() != prompt_->height())
        followPromptHeight();
    return taken;
}

MontageSlot* MontageWorkspace::inspectorSlot() const {
    // isVisibleTo() asks whether the slot would show if its column did, so the answer is right
    // even before the window is on screen.
    return clipInspector_->isVisibleTo(inspectorColumn_) ? clipInspector_ : projectInspector_;
}

void MontageWorkspace::followInspector() {
    if (isRetired(this)) return;
    const std::optional<Clip> clip = editor_.getInspectedClip();
    const std::optional<Uuid> id = clip ? std::optional<Uuid>(clip->id) : std::nullopt;
    // inspected_ has two levels: the outer is empty until the first run, the inner is empty while
    // no clip is inspected. Settled fields that leave the same clip inspected end here, so they do
    // not start the fade again.
    if (inspected_ && *inspected_ == id) return;
    const bool first = !inspected_.has_value();
    inspected_ = id;
    // Visibility is set before inspectorSlot() is asked below, since that method answers from it.
    clipInspector_->setVisible(id.has_value());
    projectInspector_->setVisible(!id.has_value());
    if (first) return;
    // The swap eases in over a quarter second.
    MontageSlot* shown = inspectorSlot();
    auto* fade = new QGraphicsOpacityEffect(shown);
    fade->setOpacity(0);
    // The slot takes ownership of the effect here, and setting a null effect at the end of the
    // animation deletes it.
    shown->setGraphicsEffect(fade);
    Motion::animate(
        inspectorColumn_, "inspector", std::chrono::milliseconds(250), Motion::Curve::easeOut,
        [fade](double t) { fade->setOpacity(t); },
        [shown] { shown->setGraphicsEffect(nullptr); });
    // The card behind the inspector is painted by the workspace, so the workspace has to repaint
    // when the slot changes.
    update();
}

void MontageWorkspace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), workspaceBackground());
    p.setRenderHint(QPainter::Antialiasing);
    auto card = [&](QWidget* widget) {
        if (!widget->isVisibleTo(this) || widget->size().isEmpty()) return;
        // The slots sit in different nested widgets, so their corners are mapped to the
        // workspace's coordinates before the card is drawn.
        const QRectF box(widget->mapTo(this, QPoint(0, 0)), QSizeF(widget->size()));
        Theme::drawCardBackground(p, box, surfaceRadius);
    };
    card(panel_);
    // An installed prompt bar draws its own glass.
    if (!prompt_->content()) card(prompt_);
    card(inspectorSlot());
    card(timeline_);
}

bool MontageWorkspace::handleKeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (isRetired(this)) return false;
    MontagePlayer& player = editor_.getPlayer();
    // Escape is taken only while marks are being drawn. Otherwise it reaches the end unhandled and
    // the method answers false, leaving the key to others.
    if (key == Qt::Key_Escape && editor_.getIsMarking()) {
        editor_.setIsMarking(false);
        return true;
    }
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // These keys are taken whatever the modifiers. Shift alone changes something, making the
    // arrows step 10 frames instead of 1.
    switch (key) {
        case Qt::Key_Space:
            TransportBar::togglePlayback(editor_);
            return true;
        case Qt::Key_Left:
            player.stepFrames(shift ? -10 : -1);
            return true;
        case Qt::Key_Right:
            player.stepFrames(shift ? 10 : 1);
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            editor_.deleteSelectedClips();
            return true;
        case Qt::Key_Home:
            player.seek(0);
            return true;
        case Qt::Key_End:
            player.seek(editor_.getProject().timeline.computeDuration());
            return true;
        default:
            break;
    }
    // Letters only bare: no modifier at all, and exactly the lowercase letter (Caps Lock gives
    // the capital and is ignored).
    if (modifiers != Qt::NoModifier || text.isEmpty()) return false;
    const QChar first = text.front();
    if (first == QLatin1Char('q')) {
        editor_.trimToPlayhead(true);
        return true;
    }
    if (first == QLatin1Char('w')) {
        editor_.trimToPlayhead(false);
        return true;
    }
    if (first == QLatin1Char('m')) {
        editor_.addMarker();
        return true;
    }
    return false;
}

void MontageWorkspace::keyPressEvent(QKeyEvent* event) {
    // Held keys act once: the repeats are left alone.
    if (!event->isAutoRepeat() && handleKeyPress(event->key(), event->modifiers(), event->text())) {
        event->accept();
        return;
    }
    // An ignored key press goes on to the parent widget, so keys not used here can still act
    // there.
    event->ignore();
}

void MontageWorkspace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isRetired(this)) return;
    // Repeated on each show, so the player is attached to this editor again after the workspace
    // was hidden.
    editor_.getPlayer().attach(editor_);
    // Without the focus the single keys would not arrive until the user clicked into the
    // workspace.
    setFocus(Qt::OtherFocusReason);
}

}  // namespace pelmora
