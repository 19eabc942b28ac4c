/*
 * Fills the shared WorkspaceSlots table with factories whose widgets have just an object name and
 * a size hint, enough to be found and laid out. Building the guard assigns the factories, and
 * destroying it resets the whole table to defaults, whatever it held before. One guard at a time,
 * therefore: the first to go empties the table for any other.
 */
#pragma once
// Views the test installs in the design workspace's views: plain named widgets of a given
// size, taken out again when the guard goes.

#include <QWidget>

#include "ui/design/PageView.h"
#include "ui/design/WorkspaceSlots.h"

namespace pelmora::testing {

inline QWidget* makeStandIn(const char* name, QSize hint, QWidget* parent) {
    class StandIn : public QWidget {
    public:
        StandIn(QSize hint, QWidget* parent) : QWidget(parent), hint_(hint) {}
        QSize sizeHint() const override { return hint_; }

    private:
        QSize hint_;
    };
    auto* view = new StandIn(hint, parent);
    view->setObjectName(name);
    return view;
}

struct SlotsInstalled {
    explicit SlotsInstalled(bool all = true) {
        // With `all` false nothing is installed, but the destructor still clears the table, so a
        // test can fill in its own entries and leave the removal to the guard.
        if (!all) return;
        WorkspaceSlots& views = WorkspaceSlots::installed();
        views.imageEditPanel = [](ProjectEditor&, QWidget* parent) {
            return makeStandIn("photoEditor", {330, 600}, parent);
        };
        views.cutoutRefinePanel = [](ProjectEditor&, const Uuid&, QWidget* parent) {
            return makeStandIn("refinePanel", {280, 320}, parent);
        };
        views.proPanel = [](ProjectEditor&, QWidget* parent) {
            return makeStandIn("proPanel", {304, 600}, parent);
        };
        views.toolOverlay = [](ProjectEditor&, PageView& page) -> QWidget* {
            QWidget* overlay = makeStandIn("toolOverlay", {}, &page);
            // The overlay is a child of the page, so without this it would take the clicks meant
            // for the page.
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
            return overlay;
        };
        views.selectionActions = [](ProjectEditor&, QWidget* parent) {
            return makeStandIn("selectionActions", {360, 40}, parent);
        };
        views.promptBar = [](ProjectEditor&, QWidget* parent) {
            return makeStandIn("promptBar", {520, 52}, parent);
        };
    }
    ~SlotsInstalled() { WorkspaceSlots::installed() = WorkspaceSlots{}; }
    SlotsInstalled(const SlotsInstalled&) = delete;
    SlotsInstalled& operator=(const SlotsInstalled&) = delete;
};

}  // namespace pelmora::testing
