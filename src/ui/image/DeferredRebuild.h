#pragma once
// Runs a view's rebuild now, or, while a mouse button is held or a popup menu is open (the
// widget under the pointer or the menu may be one the rebuild deletes), as soon as the last
// button is released or the popup closes. Only the latest rebuild asked for runs.

#include <functional>

#include <QObject>

namespace pelmora {

class DeferredRebuild : public QObject {
    Q_OBJECT

public:
    explicit DeferredRebuild(QObject* parent = nullptr);
    // True while deleting a widget could pull it from under the user's hands.
    static bool inputHeld();
    void request(std::function<void()> rebuild);
    bool pending() const { return static_cast<bool>(rebuild_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retry();

    std::function<void()> rebuild_;
    bool watching_ = false;
};

}  // namespace pelmora
