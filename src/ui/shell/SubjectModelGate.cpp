/*
 * Runs a piece of work at once if the models it needs are installed, and otherwise hands it to
 * SubjectModelFetch with callbacks for showing progress and tidying up. For a button,
 * askThroughButton saves its look, turns it into a cancel control through an event filter, and
 * supplies a restore callback that undoes both. Callbacks that touch the button hold it weakly,
 * because it may be destroyed while the download runs. The toast variant and the two state queries
 * pass straight through.
 */
#include "ui/shell/SubjectModelGate.h"

#include <memory>
#include <utility>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "appmodel/SubjectModelFetch.h"

namespace pelmora {
namespace {

// While the download runs, a click on the button (mouse or keys) cancels it instead of
// pressing the button again. A child of the button; Qt drops a deleted filter on its own.
class CancelOnClick : public QObject {
public:
    explicit CancelOnClick(QAbstractButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            // A swallowed press never sets the button down, so it can't emit clicked and start the
            // work again.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // As with an ordinary button, dragging off before the release does nothing.
                // Releases of other mouse buttons are swallowed without effect.
                if (mouse->button() == Qt::LeftButton && button_ && button_->rect().contains(mouse->position().toPoint()))
                    SubjectModelFetch::cancel();
                return true;
            }
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Other keys, Tab for one, pass through, so focus can still move on.
                if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Select)
                    return false;
                if (event->type() == QEvent::KeyRelease) SubjectModelFetch::cancel();
                return true;
            }
            default:
                return false;
        }
    }

private:
    QPointer<QAbstractButton> button_;
};

// The button as it was, brought back when the download ends.
struct ButtonLook {
    QString text, toolTip, accessibleName;

    static ButtonLook of(const QAbstractButton& button) {
        return {button.text(), button.toolTip(), button.accessibleName()};
    }
    void putBack(QAbstractButton& button) const {
        button.setText(text);
        button.setToolTip(toolTip);
        button.setAccessibleName(accessibleName);
    }
};

// `title`: what the button reads meanwhile when the progress shows elsewhere.
void askThroughButton(QAbstractButton* button, SubjectModels::Kind kind, std::function<void(const std::string&)> show,
                      SubjectModelGate::Action action, std::function<void()> gone = {},
                      const std::optional<QString>& title = std::nullopt) {
    // Taken before the changes below, or restore would bring back the cancel wording.
    const ButtonLook look = ButtonLook::of(*button);
    if (title) button->setText(*title);
    const QPointer<CancelOnClick> filter = new CancelOnClick(button);
    button->setToolTip(QString::fromUtf8(SubjectModelGate::cancelHelp));
    button->setAccessibleName(QString::fromUtf8(SubjectModelGate::cancelName));
    const QPointer<QAbstractButton> target(button);
    SubjectModelFetch::Asker asker;
    asker.kind = kind;
    asker.owner = button;
    asker.show = std::move(show);
    // If the button is gone, it took the filter with it as its child: the pointer is null, and
    // deleting null does nothing. Otherwise removing the filter lets clicks press the button
    // again.
    asker.restore = [target, filter, look] {
        delete filter.data();
        if (target) look.putBack(*target);
    };
    asker.action = std::move(action);
    asker.gone = std::move(gone);
    SubjectModelFetch::ask(std::move(asker));
}

}  // namespace

void SubjectModelGate::throughButton(QAbstractButton* button, Kind kind, Action action) {
    // Without a button there is nowhere to show progress, so the work runs immediately whether or
    // not the models are installed. An empty action is allowed on this path.
    if (!button || SubjectModels::installed(kind)) {
        if (action) action();
        return;
    }
    const QPointer<QAbstractButton> target(button);
    askThroughButton(
        button, kind,
        [target](const std::string& text) {
            // For the text "Downloading 38 %" the button reads "Downloading 38 % · Cancel".
            if (target) target->setText(QString::fromStdString(text + cancelSuffix));
        },
        std::move(action));
}

void SubjectModelGate::throughButton(QAbstractButton* button, Kind kind, Status status, Action action) {
    if (!button || SubjectModels::installed(kind)) {
        if (action) action();
        return;
    }
    const QPointer<QAbstractButton> target(button);
    // Three callbacks need the same Status, so it is moved once into shared storage that lives
    // until the last of them is dropped.
    auto shown = std::make_shared<Status>(std::move(status));
    askThroughButton(
        button, kind,
        [target, shown](const std::string& text) {
            if (target && *shown) (*shown)(text);
        },
        [target, shown, action = std::move(action)] {
            // The view's line goes before the work, which may show its own.
            if (target && *shown) (*shown)(std::nullopt);
            if (action) action();
        },
        // The status guards its own view.
        [shown] {
            // Clears the line without asking whether the button still exists, unlike the two
            // callbacks above.
            if (*shown) (*shown)(std::nullopt);
        },
        QStringLiteral("Cancel"));
}

// No button changes here, so there is no filter to install and no look to restore.
void SubjectModelGate::throughToast(AppModel& app, QObject* owner, Kind kind, Action action) {
    SubjectModelFetch::throughToast(app, owner, kind, std::move(action));
}

bool SubjectModelGate::isFetching() { return SubjectModelFetch::isFetching(); }

bool SubjectModelGate::isBusy() { return SubjectModelFetch::isBusy(); }

}  // namespace pelmora
