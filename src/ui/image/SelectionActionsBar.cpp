/*
 * Shows a row of actions while the current design has a layer with a pixel selection, and hides
 * itself otherwise. Clicks from the buttons and the "…" menu meet in act, which looks up the layer
 * and selection afresh and hands the work to jobs_; the Modify menu and the request field call
 * jobs_ directly. The editor's settled signal drives follow and refresh, which decide visibility.
 * The owner calls fitWidth to make the row fit the space it has.
 */
#include "ui/image/SelectionActionsBar.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "appmodel/AppModel.h"
#include "appmodel/SelectionActions.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/CompactTitle.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"

namespace pelmora {

namespace {

// The title is the label and also the key that act, button and kLeavingOrder compare against, so a
// renamed title must change in all of them.
struct BarAction {
    std::string_view title;
    std::string_view symbol;
};

// Buttons 1 to 8 of the bar, in order.
constexpr BarAction kBarActions[] = {
    {"Erase", "eraser"},
    {"Content-aware fill", "wand.and.stars.inverse"},
    {"Copy to layer", "square.on.square"},
    {"Cut to layer", "scissors"},
    {"Fill", "drop.fill"},
    {"Crop", "crop"},
    {"Mask", "theatermask.and.paintbrush"},
    {"Inverse", "circle.lefthalf.filled"},
};

QString barText(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

constexpr int kLeastPromptWidth = 240;
constexpr int kNarrowPromptWidth = 150;

// The request field at full size: room for its whole placeholder.
int fullPromptWidth(const QLineEdit& field) {
    const int text = static_cast<int>(std::ceil(
        QFontMetricsF(field.font()).horizontalAdvance(field.placeholderText())));
    // A text of 251.3 counts as 252 and gives 268; one of 200 gives the minimum, 240.
    return std::max(kLeastPromptWidth, text + 16);
}
// The buttons that leave for the "…" menu, in the order they leave.
constexpr std::string_view kLeavingOrder[] = {"Inverse", "Mask", "Crop", "Fill", "Cut to layer",
                                              "Copy to layer", "Modify"};

// The sparkles before the request field.
class SparklesMark : public QWidget {
public:
    explicit SparklesMark(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawSymbol(p, "sparkles", QRectF(rect()), QColor::fromRgbF(0.133f, 0.827f, 0.933f));
    }
};

}  // namespace

SelectionActionsBar::SelectionActionsBar(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(&editor) {
    setObjectName("selectionActions");
    setAttribute(Qt::WA_TranslucentBackground);
    // Without an AppModel there is no jobs_, and every action below quietly does nothing.
    if (auto* app = dynamic_cast<AppModel*>(&editor.getApp()))
        jobs_ = std::make_unique<SelectionActions>(editor, app->getGenerator());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    for (const BarAction& action : kBarActions) {
        auto* button = new ChromeButton(barText(action.title), std::string(action.symbol),
                                        ChromeButton::Kind::quiet, this);
        button->setToolTip(barText(action.title));
        button->setAccessibleName(barText(action.title));
        // The captured title is a view of a string literal, so it stays valid for as long as the
        // button lives.
        connect(button, &QAbstractButton::clicked, this, [this, title = action.title] { act(title); });
        buttons_.emplace_back(action.title, button);
        row->addWidget(button);
    }

    modifyMenu_ = new QMenu(this);
    modifyMenu_->setObjectName("modifyMenu");
    for (SelectionModify operation : allCases<SelectionModify>()) {
        QString title = barText(getRawValue(operation));
        // Raises the first letter for the menu; the raw value must not be empty.
        title[0] = title[0].toUpper();
        QMenu* amounts = modifyMenu_->addMenu(makeMenuText(title));
        for (double amount : SelectionActions::modifyAmounts()) {
            QAction* item = amounts->addAction(QString::number(static_cast<int>(amount)) + " px");
            connect(item, &QAction::triggered, this, [this, operation, amount] {
                if (jobs_) jobs_->modify(operation, amount);
            });
        }
    }
    // Modify opens a menu instead of going through act, so it is not in buttons_ and
    // button("Modify") returns null.
    modify_ = new ChromeButton("Modify", "slider.horizontal.below.square.and.square.filled",
                               ChromeButton::Kind::quiet, this);
    modify_->setAccessibleName("Modify");
    connect(modify_, &QAbstractButton::clicked, this,
            [this] { modifyMenu_->popup(modify_->mapToGlobal(QPoint(0, modify_->height()))); });
    row->addWidget(modify_);

    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 18);
    divider->setStyleSheet("background: rgba(255, 255, 255, 40);");
    row->addWidget(divider);
    row->addWidget(new SparklesMark(this));
    prompt_ = new QLineEdit(this);
    prompt_->setObjectName("generativePrompt");
    prompt_->setPlaceholderText(barText(promptPlaceholder));
    prompt_->setFrame(false);
    prompt_->setFont(Theme::bodyMedium());
    // Measured from the placeholder and the font, so both have to be set before this line.
    prompt_->setFixedWidth(fullPromptWidth(*prompt_));
    // Fires for typing but not for changes made in code, such as the clear after a successful
    // fill.
    connect(prompt_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (jobs_) jobs_->prompt() = text.toStdString();
    });
    connect(prompt_, &QLineEdit::returnPressed, this, &SelectionActionsBar::submitPrompt);
    row->addWidget(prompt_);
    spinner_ = new Spinner(14, this);
    spinner_->hide();
    row->addWidget(spinner_);
    more_ = new ChromeButton({}, "ellipsis", ChromeButton::Kind::quiet, this);
    more_->setObjectName("moreSelectionActions");
    more_->setToolTip("More");
    more_->setAccessibleName("More");
    moreMenu_ = new QMenu(this);
    moreMenu_->setObjectName("moreSelectionActionsMenu");
    connect(more_, &QAbstractButton::clicked, this, [this] {
        // The buttons the bar let go, in the bar's order.
        moreMenu_->clear();
        for (const BarAction& action : kBarActions) {
            QAbstractButton* b = button(action.title);
            // isHidden tells whether the button itself was hidden, whatever the state of the bar
            // around it.
            if (b && b->isHidden())
                moreMenu_->addAction(barText(action.title), this, [this, t = action.title] { act(t); });
        }
        if (modify_->isHidden()) {
            modifyMenu_->setTitle("Modify");
            // The same submenu serves the button and this menu. Its action belongs to modifyMenu_,
            // so clearing the outer menu does not delete it.
            moreMenu_->addMenu(modifyMenu_);
        }
        moreMenu_->popup(more_->mapToGlobal(QPoint(0, more_->height())));
    });
    more_->hide();
    // Placed right after Modify, so it stands where the leaving buttons were.
    row->insertWidget(row->indexOf(modify_) + 1, more_);
    deselect_ = new IconButton("xmark", barText(deselectTooltip), [this] { act("Deselect"); }, this);
    deselect_->setToolTip(barText(deselectTooltip));
    row->addWidget(deselect_);

    if (jobs_) {
        // The guarded pointer covers a notice that comes after the bar is gone. The spinner
        // changes the row's width, hence the new geometry.
        jobs_->setBusyObserver([self = QPointer<SelectionActionsBar>(this)](bool busy) {
            if (!self) return;
            self->spinner_->setVisible(busy);
            self->updateGeometry();
        });
    }
    connect(&editor, &ProjectEditor::settled, this, &SelectionActionsBar::follow);
    refresh();
    // refresh leaves the widget alone when its answer equals showing_, so the first visibility is
    // set here in either case.
    setVisible(showing_);
}

SelectionActionsBar::~SelectionActionsBar() {
    // Jobs running on keep their own state; they no longer tell this bar.
    if (jobs_) jobs_->setBusyObserver({});
}

QAbstractButton* SelectionActionsBar::button(std::string_view title) const {
    for (const auto& [name, button] : buttons_)
        if (name == title) return button;
    return nullptr;
}

bool SelectionActionsBar::isBusy() const { return jobs_ && jobs_->isBusy(); }

// A plain show() from outside also passes through here, so it cannot reveal the bar while there is
// no usable selection.
void SelectionActionsBar::setVisible(bool visible) { QWidget::setVisible(visible && showing_); }

// Starts from the full layout each time, so the result depends on the width given and not on
// earlier calls. If that is too wide, titles turn compact and the request field shrinks to 150; if
// that is still too wide, buttons leave one by one. Erase and Content-aware fill stay in the bar
// at any width.
void SelectionActionsBar::fitWidth(int available) {
    QLayout* row = layout();
    const auto widthNow = [&] {
        // Drops the layout's cached size, so the measurement includes the changes just made.
        row->invalidate();
        return row->sizeHint().width();
    };
    std::vector<QAbstractButton*> leaving;
    // Each title must match a button in the bar exactly, since the pointers are used below without
    // a null check.
    for (std::string_view title : kLeavingOrder) leaving.push_back(title == "Modify" ? modify_ : button(title));
    const auto chromes = findChildren<ChromeButton*>();
    for (ChromeButton* b : chromes) setCompactTitle(*b, false);
    for (QAbstractButton* b : leaving) b->show();
    prompt_->setFixedWidth(fullPromptWidth(*prompt_));
    more_->hide();
    if (widthNow() > available) {
        for (ChromeButton* b : chromes) setCompactTitle(*b, true);
        prompt_->setFixedWidth(kNarrowPromptWidth);
        if (widthNow() > available) {
            // Shown before measuring again, so its own width counts against the space.
            more_->show();
            for (QAbstractButton* b : leaving) {
                b->hide();
                if (widthNow() <= available) break;
            }
        }
        // The request field takes back what the bar has left over, up to its whole placeholder.
        const int spare = available - widthNow();
        // With 700 available and 660 used, the field grows from 150 to 190. If the row is too wide
        // even with all leaving buttons gone, spare is negative and the field stays at 150.
        if (spare > 0)
            prompt_->setFixedWidth(std::min(fullPromptWidth(*prompt_), kNarrowPromptWidth + spare));
    }
    updateGeometry();
}

QSize SelectionActionsBar::sizeHint() const {
    // A bar without a selection claims no space; fitWidth asks the layout instead and so can
    // measure while hidden.
    if (!showing_) return {0, 0};
    return QWidget::sizeHint();
}

// Returns copies of the layer and the selection, or nothing when the editor is gone, the selection
// has no mask, or its layer is not in the current design.
std::optional<std::pair<Layer, PixelSelection>> SelectionActionsBar::current() const {
    if (!editor_ || !editor_->isAlive()) return std::nullopt;
    const std::optional<PixelSelection>& selection = editor_->getPixelSelection();
    if (!selection || !selection->mask) return std::nullopt;
    const std::optional<Layer> layer = editor_->getCurrentDesign().findLayer(selection->layerID);
    if (!layer) return std::nullopt;
    return std::pair{*layer, *selection};
}

// These three fields are what the answer of current depends on: the selection, the layers and the
// design they are looked up in.
void SelectionActionsBar::follow(EditorField field) {
    switch (field) {
        case EditorField::pixelSelection:
        case EditorField::project:
        case EditorField::currentDesignID:
            refresh();
            break;
        default:
            break;
    }
}

void SelectionActionsBar::refresh() {
    const bool showing = current().has_value();
    // A changed selection that is still usable needs no work, since act reads it at the click.
    if (showing == showing_) return;
    // Must come before setVisible, which checks this flag and would otherwise refuse to show the
    // bar.
    showing_ = showing;
    setVisible(showing);
    updateGeometry();  // the workspace places the bar by its size
}

void SelectionActionsBar::act(std::string_view title) {
    if (!jobs_) return;
    const std::optional<std::pair<Layer, PixelSelection>> now = current();
    if (!now) return;
    // These refer into now, which lives until the end of the function. A title not listed below
    // does nothing.
    const auto& [layer, selection] = *now;
    if (title == "Erase") {
        jobs_->erase(layer, selection);
    } else if (title == "Content-aware fill") {
        jobs_->contentAwareFill(layer, selection);
    } else if (title == "Copy to layer") {
        jobs_->copyToLayer();
    } else if (title == "Cut to layer") {
        jobs_->cutToLayer();
    } else if (title == "Fill") {
        jobs_->fill();
    } else if (title == "Crop") {
        jobs_->crop();
    } else if (title == "Mask") {
        jobs_->maskFromSelection(layer, selection);
    } else if (title == "Inverse") {
        jobs_->inverse();
    } else if (title == "Deselect") {
        jobs_->deselect();
    }
}

void SelectionActionsBar::submitPrompt() {
    if (!jobs_) return;
    const std::optional<std::pair<Layer, PixelSelection>> now = current();
    if (!now) return;
    // Taken from the field again, since clearing it in code does not update the stored prompt.
    jobs_->prompt() = prompt_->text().toStdString();
    jobs_->generativeFill(now->first, now->second,
                          [self = QPointer<SelectionActionsBar>(this)](bool changed) {
                              // The answer may come after the bar is gone. Without a change the
                              // text stays, so the user can try again.
                              if (self && changed) self->prompt_->clear();
                          });
}

void SelectionActionsBar::paintEvent(QPaintEvent*) {
    // A capsule of the deep navy at 0.4 over a faint glass.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward, so the one-pixel outline stays whole inside the widget. At a height of
    // 40 the radius is 19.5, which makes the ends round.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, QColor(20, 24, 44, 214));
    p.fillPath(capsule, QColor::fromRgbF(0.055f, 0.071f, 0.157f, 0.4f));
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.drawPath(capsule);
}

}  // namespace pelmora
