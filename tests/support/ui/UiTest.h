#pragma once
// The fixture of the window's tests: a real application model on a fresh data folder with its
// own defaults, a clock that moves only when the test says so, the desktop's seams recorded,
// and the views a test makes kept alive until the model goes. Screens are shown on the
// offscreen platform at a given size; animations finish at once (see UiTestMain).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "app/ApplicationWindow.h"
#include "appmodel/AppModelFixture.h"
#include "support/ui/RecordedDesktop.h"
#include "support/ui/UiEvents.h"
#include "support/ui/UiProbes.h"

namespace pelmora::testing {

class UiTest : public AppModelTest {
protected:
    void TearDown() override {
        mainWindow_ = nullptr;
        views_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppModelTest::TearDown();
    }

    // Makes a view the fixture owns (it goes before the model does).
    template <class View, class... Args>
    View& make(Args&&... args) {
        auto view = std::make_unique<View>(std::forward<Args>(args)...);
        View& made = *view;
        views_.push_back(std::move(view));
        return made;
    }

    // Shows a top-level view at `size` and waits until the window system has exposed it.
    template <class View>
    View& show(View& view, QSize size) {
        view.resize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, 3000));
        settle();
        return view;
    }

    // Delivers what is queued (layouts, repaints, deferred deletions).
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Moves the model's clock (toasts, debounced saves) and delivers what that set off.
    void advance(double seconds) {
        clock.advanceSeconds(seconds);
        settle();
    }

    // Opens a new project in the editor.
    ProjectEditor& openProject(const std::string& name = "Trip",
                               Workspace workspace = Workspace::design) {
        Project project = makeProject(name);
        project.workspace = workspace;
        app->openEditor(std::move(project));
        settle();
        return *app->getEditor();
    }

    // The application's main window on the model (its real screens), shown at its default
    // size; made on first use.
    MainWindow& mainWindow() {
        if (!mainWindow_) {
            std::unique_ptr<MainWindow> window = makeMainWindow(*app);
            mainWindow_ = window.get();
            views_.push_back(std::move(window));
            show(*mainWindow_, MainWindow::defaultSize);
        }
        return *mainWindow_;
    }

    // What the view shows now.
    static QImage grab(QWidget& view) { return grabWidget(&view); }

    RecordedDesktop desktop;

private:
    std::vector<std::unique_ptr<QWidget>> views_;
    MainWindow* mainWindow_ = nullptr;
};

}  // namespace pelmora::testing
