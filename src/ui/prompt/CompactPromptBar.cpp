/*
 * Lays out the compact prompt bar, with the agent's log, running line and marks chip stacked above
 * it, and ties them to PromptBarModel. User actions go to the model, and its signals come back
 * through the follow methods, which copy its state into the widgets. The current editor is watched
 * separately by watchEditor, as it can be replaced while the bar lives. The controls sit in one
 * row or two, chosen by arrangeRows from the width given to fitWidth or, failing that, the bar's
 * own, and fitMask cuts the widget to its visible parts.
 */
#include "ui/prompt/CompactPromptBar.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/AgentMarks.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/prompt/AgentLogView.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/prompt/PromptButtons.h"
#include "ui/prompt/PromptField.h"
#include "ui/prompt/PromptGlass.h"
#include "ui/prompt/PromptOptionsButton.h"
#include "ui/prompt/PromptStatusRows.h"

namespace pelmora {
namespace {

// The bar's glass: a rounded rectangle tinted blue.
class CompactBarBody : public QWidget {
public:
    explicit CompactBarBody(QWidget* parent) : QWidget(parent) {
        setObjectName("promptBarBody");
        setMaximumWidth(CompactPromptBar::maxBarWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPainterPath shape;
        const double r = CompactPromptBar::barRadius;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        PromptGlass::paint(painter, shape, withAlpha(Theme::blue(), 0.12));
    }
};

// The length is passed along because a string_view need not end in a null.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CompactPromptBar::CompactPromptBar(PromptBarModel& bar, int bottomMargin, QWidget* parent)
    : QWidget(parent), bar_(bar) {
    setObjectName("compactPromptBar");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, bottomMargin);
    column->setSpacing(8);

    log_ = new AgentLogView([this] { bar_.closeAgentLog(); }, this);
    log_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The log and the bar fill the width up to their limit, centred (an alignment would hold
    // them to their hinted width).
    column->addWidget(log_);
    auto* reopen = new QuietButton(QStringLiteral("Agent log"), this);
    reopen->setObjectName("reopenAgentLog");
    reopen->setSymbol("text.bubble");
    reopen->setToolTip(QStringLiteral("Show the agent's log again"));
    reopen->setAccessibleName(QStringLiteral("Show the agent log"));
    connect(reopen, &QAbstractButton::clicked, this, [this] { bar_.reopenAgentLog(); });
    reopenLog_ = reopen;
    column->addWidget(reopenLog_, 0, Qt::AlignHCenter);
    running_ = new RunningLine(bar_, true, this);
    column->addWidget(running_, 0, Qt::AlignHCenter);
    marks_ = new MarksChip(this);
    column->addWidget(marks_, 0, Qt::AlignHCenter);

    body_ = new CompactBarBody(this);
    auto* rows = new QVBoxLayout(body_);
    rows->setContentsMargins(8, 6, 7, 6);
    rows->setSpacing(6);
    row_ = new QHBoxLayout;
    row_->setSpacing(8);
    rows->addLayout(row_);
    lower_ = new QHBoxLayout;
    lower_->setSpacing(8);
    rows->addLayout(lower_);
    modeMenu_ = new ModeMenuButton(body_);
    modeMenu_->setContentsMargins(0, 0, 0, 1);
    field_ = new PromptField(14, 1, 5, 9, body_);
    field_->setObjectName("promptField");
    options_ = new PromptOptionsButton(bar_, body_);
    reference_ = new ReferenceSwitch(body_);
    send_ = new SendButton(body_);
    send_->setObjectName("promptSend");
    arrangeRows(false);
    column->addWidget(body_);
    PromptGlass::castShadow(body_, 18, QColor(0, 0, 0, 110));

    connect(modeMenu_, &ModeMenuButton::modeChosen, this, [this](PromptMode mode) { bar_.setMode(mode); });
    connect(field_, &PromptField::submitted, this, [this] { bar_.submit(); });
    connect(field_, &QPlainTextEdit::textChanged, this,
            [this] { bar_.setText(field_->toPlainText().toStdString()); });
    connect(send_, &QAbstractButton::clicked, this, [this] { bar_.submit(); });
    connect(reference_, &QAbstractButton::clicked, this,
            [this] { bar_.setUseReference(!bar_.useReference()); });
    connect(marks_, &MarksChip::removeClicked, this, [this] {
        if (ProjectEditor* editor = bar_.app().getEditor()) clearAgentMarks(*editor);
    });
    // Works anywhere in the window, and Qt::CTRL is the Command key on macOS. The shortcut doesn't
    // go through the button, so it checks canSend itself.
    auto* sendKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(sendKey, &QShortcut::activated, this, [this] {
        if (bar_.canSend()) bar_.submit();
    });

    // The signals report only changes, so the constructor ends by reading the present state once,
    // largely through the same methods.
    connect(&bar_, &PromptBarModel::textChanged, this, &CompactPromptBar::followText);
    connect(&bar_, &PromptBarModel::modeChanged, this, &CompactPromptBar::followMode);
    connect(&bar_, &PromptBarModel::agentLogChanged, this, &CompactPromptBar::followLog);
    connect(&bar_, &PromptBarModel::runningChanged, this,
            [this] { running_->setVisible(!bar_.running().empty()); });
    connect(&bar_, &PromptBarModel::useReferenceChanged, this,
            [this] { reference_->setOn(bar_.useReference()); });
    connect(&bar_, &PromptBarModel::focusRequested, this,
            [this] { field_->setFocus(Qt::OtherFocusReason); });
    connect(&bar_.app(), &AppModel::editorChanged, this, &CompactPromptBar::watchEditor);

    bar_.appearCompact();
    running_->setVisible(!bar_.running().empty());
    reference_->setOn(bar_.useReference());
    followText();
    followMode();
    watchEditor();
}

CompactPromptBar::~CompactPromptBar() {
    // Child widgets are destroyed in ~QWidget, when this class's own members are already gone; a
    // late signal from the editor or the field would run a lambda on them, so both links are cut
    // first.
    disconnect(editorConnection_);
    field_->disconnect(this);
}

// The smallest width that holds a single row: outer margins, the body's 8 and 7 (the same numbers
// as in the constructor, to be changed together), four gaps between five items, the field's width
// and the four controls' hints. With 20 on each side and gaps of 8, that is 40 + 15 + 32 = 87 plus
// the field and the controls. The reference switch counts even while hidden, so showing it doesn't
// change the arrangement.
int CompactPromptBar::oneRowWidth() const {
    const QMargins outer = layout()->contentsMargins();
    int width = outer.left() + outer.right() + 8 + 7 + 4 * row_->spacing() + oneRowFieldWidth;
    for (const QWidget* control : {static_cast<const QWidget*>(modeMenu_), static_cast<const QWidget*>(options_),
                                   static_cast<const QWidget*>(reference_), static_cast<const QWidget*>(send_)})
        width += control->sizeHint().width();
    return width;
}

void CompactPromptBar::fitWidth(int available) {
    available_ = available;
    arrangeRows(available < oneRowWidth());
    // The height for the new arrangement is asked for at once.
    if (layout()) layout()->activate();
}

QSize CompactPromptBar::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    // Asks for the offered width, but no more than the widest bar plus the outer margins. Zero,
    // less, or QWIDGETSIZE_MAX counts as no offer and keeps the layout's own hint.
    if (available_ > 0 && available_ < QWIDGETSIZE_MAX) {
        const QMargins outer = layout()->contentsMargins();
        hint.setWidth(std::min(available_, maxBarWidth + outer.left() + outer.right()));
    }
    return hint;
}

void CompactPromptBar::arrangeRows(bool twoRows) {
    if (twoRows == twoRows_) return;
    twoRows_ = twoRows;
    // Both rows are emptied before one arrangement is filled in. Deleting a layout item frees only
    // the item; its widget stays a child of body_ and is added again below.
    for (QHBoxLayout* layout : {row_, lower_})
        while (QLayoutItem* item = layout->takeAt(0)) delete item;
    if (twoRows) {
        row_->addWidget(field_, 1);
        lower_->addWidget(modeMenu_, 0, Qt::AlignVCenter);
        lower_->addStretch(1);
        for (QWidget* control : {static_cast<QWidget*>(options_), static_cast<QWidget*>(reference_),
                                 static_cast<QWidget*>(send_)})
            lower_->addWidget(control, 0, Qt::AlignVCenter);
    } else {
        // Room under the menus keeps their capsules on the buttons' line.
        row_->addWidget(modeMenu_, 0, Qt::AlignBottom);
        row_->addWidget(field_, 1, Qt::AlignBottom);
        for (QWidget* control : {static_cast<QWidget*>(options_), static_cast<QWidget*>(reference_),
                                 static_cast<QWidget*>(send_)})
            row_->addWidget(control, 0, Qt::AlignBottom);
    }
    updateGeometry();
}

bool CompactPromptBar::event(QEvent* event) {
    const bool taken = QWidget::event(event);
    // A host's layout that never says the room (fitWidth) gives it as the bar's own width.
    if (event->type() == QEvent::Resize && (available_ <= 0 || available_ >= QWIDGETSIZE_MAX))
        arrangeRows(width() < oneRowWidth());
    // Either event can go with a part being moved, shown or hidden, so the mask is cut again.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) fitMask();
    return taken;
}

// The mask limits both painting and mouse input, so presses between and beside the parts reach
// what lies under the bar.
void CompactPromptBar::fitMask() {
    QRegion shown;
    for (QWidget* part : {static_cast<QWidget*>(log_), static_cast<QWidget*>(reopenLog_),
                          static_cast<QWidget*>(running_),
                          static_cast<QWidget*>(marks_), body_}) {
        // Room around each part for its shadow.
        if (part->isVisibleTo(this)) shown += part->geometry().adjusted(-12, -12, 12, 12);
    }
    // An empty region would remove the mask and let the whole widget take the mouse, so a single
    // pixel is used when no part shows.
    setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : shown);
}

void CompactPromptBar::watchEditor() {
    ProjectEditor* editor = bar_.app().getEditor();
    if (editor != watched_) {
        // On the first call the connection is still empty, and disconnecting it does nothing.
        // Later, dropping the old link keeps a replaced editor from driving this bar.
        disconnect(editorConnection_);
        watched_ = editor;
        if (editor) {
            editorConnection_ = connect(editor, &ProjectEditor::settled, this,
                                        [this](EditorField field) { followEditorField(static_cast<int>(field)); });
        }
    }
    followChips();
}

void CompactPromptBar::followEditorField(int value) {
    const auto field = static_cast<EditorField>(value);
    ProjectEditor* editor = bar_.app().getEditor();
    // Ignores a signal that arrives when the model's editor is already another one but watchEditor
    // hasn't run yet.
    if (!editor || editor != watched_) return;
    if (field == EditorField::promptFocus) {
        bar_.setMode(PromptMode::image);
        field_->setFocus(Qt::OtherFocusReason);
    } else if (field == EditorField::isMarking) {
        // Starting to mark switches to agent mode; ending it leaves the mode as it is.
        if (editor->getIsMarking()) bar_.setMode(PromptMode::agent);
    }
    followChips();
}

void CompactPromptBar::followText() {
    field_->showText(QString::fromStdString(bar_.text()));
    // Lit follows the text alone and enabled follows canSend, so the button can be lit yet refuse
    // a press.
    send_->setLit(!bar_.text().empty());
    send_->setEnabled(bar_.canSend());
}

void CompactPromptBar::followMode() {
    modeMenu_->setMode(bar_.mode());
    field_->setPlaceholder(qText(getPlaceholder(bar_.mode())));
    followLog();
    followChips();
    // The options' summary is the mode's own: its width may call for the other arrangement.
    if (available_ > 0) arrangeRows(available_ < oneRowWidth());
}

void CompactPromptBar::followLog() {
    const bool agent = bar_.mode() == PromptMode::agent;
    const bool shows = !bar_.agentLog().empty() && agent;
    // The lines are set before the log is made visible, so it doesn't appear with old ones. While
    // it stays hidden they aren't updated.
    if (shows) log_->setLines(bar_.agentLog());
    log_->setVisible(shows);
    reopenLog_->setVisible(agent && bar_.canReopenAgentLog());
}

void CompactPromptBar::followChips() {
    ProjectEditor* editor = bar_.app().getEditor();
    std::optional<std::string> summary;
    if (editor) summary = editor->describeSelection();
    // The chip needs an editor and a selection summary. In agent mode that is enough; in other
    // modes there must also be marks, so in image mode it shows with two marks and hides with
    // none.
    const bool showsMarks = editor && summary &&
                            (bar_.mode() == PromptMode::agent || !editor->getAgentMarks().empty());
    if (showsMarks) {
        marks_->showFor(*editor, *summary);
    } else {
        marks_->setVisible(false);
    }
    reference_->setVisible(bar_.canUseReference());
}

}  // namespace pelmora
