// pelmora: the desktop application.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include "agent/AgentBridge.h"
#include "app/AppLinks.h"
#include "app/ApplicationWindow.h"
#include "app/LaunchFlags.h"
#include "app/PelmoraApp.h"
#include "appmodel/AppModel.h"
#include "cli/Headless.h"
#include "platform/core/Allocator.h"
#include "platform/gpu/LeakSuppressions.h"
#include "platform/ui/NativeBackdrop.h"
#include "platform/ui/LinkHandoff.h"
#include "state/MediaLibrary.h"
#include "ui/kit/Theme.h"

#if defined(__SANITIZE_ADDRESS__)
// The leak scan at exit leaves out threads' dynamic TLS blocks: this toolchain's runtime can read
// a block's stale bounds there and crash instead of reporting.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif


namespace {

// The command-line mode needs no widgets: a GUI application on the offscreen platform (unless
// the caller chose one) draws its frames, and the one job ends the process.
int runHeadless(int argc, char** argv) {
    using namespace pelmora;
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("Pelmora");
    QGuiApplication::setApplicationVersion(PELMORA_VERSION);
    AppModel& app = AppModel::shared();
    PelmoraApp::launch(app, AgentBridge::shared(), std::cerr);
    QTimer::singleShot(0, &app, [&app] { Headless::run(app, LaunchFlags::arguments()); });
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pelmora;
    keepFreedMemoryForReuse();
    limitHeapCount();
    LaunchFlags::setArguments(argc, argv);
    const LaunchMode mode = LaunchFlags::processMode();
    // Before anything reads the data folder: a captioning run may point it elsewhere.
    Headless::prepareHome(LaunchFlags::arguments());
    // Command-line and screenshot runs draw off screen, and so does a run without a display.
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && (mode.headless || mode.offscreen || noDisplay))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    if (Headless::isActive()) return runHeadless(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName("Pelmora");
    QApplication::setApplicationVersion(PELMORA_VERSION);
    QApplication::setDesktopFileName("pelmora");
    Theme::applyTo(application);
    PelmoraApp::quitOnSignals();

    QStringList links;
    for (std::string_view argument : LaunchFlags::arguments())
        if (AppLinks::looksLikeAppLink(argument))
            links << QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));

    // A link opened while Pelmora runs on this data folder goes to that process.
    std::unique_ptr<LinkReceiver> receiver;
    if (!mode.suppressesMainWindow()) {
        const QString socket = LinkHandoff::socketPathFor(MediaLibrary::storageRoot());
        if (!links.isEmpty()) {
            switch (LinkHandoff::forward(socket, links)) {
                case LinkHandoff::Handoff::delivered:
                    return 0;
                case LinkHandoff::Handoff::refused:
                    std::cerr << "pelmora: the running Pelmora did not take the link.\n";
                    return 1;
                case LinkHandoff::Handoff::noListener:
                    break;
            }
        }
        receiver = std::make_unique<LinkReceiver>(socket);
        if (!receiver->listen())
            std::cerr << "pelmora: links opened elsewhere will not reach this window.\n";
    }

    // Made on the main thread before anything else reads it.
    AppModel& app = AppModel::shared();
    // What was queued for the community while signed out goes out once a link signs in.
    AppLinks::setAfterSignIn([&app] { app.getCommunity().sync(); });
    std::unique_ptr<MainWindow> window;
    if (!mode.suppressesMainWindow()) {
        window = makeMainWindow(app);
        // The window shows in the backdrop's colour from its first moment, however long its
        // first frame takes.
        setNativeBackdrop(*window, Theme::background());
        window->show();
        QObject::connect(receiver.get(), &LinkReceiver::linkReceived, window.get(),
                         [&app, &window](const QString& link) {
                             AppLinks::handle(link.toStdString(), app, window.get());
                             window->raise();
                             window->activateWindow();
                         });
    }
    if (PelmoraApp::launch(app, AgentBridge::shared(), std::cerr) != PelmoraApp::Launch::running) {
        if (const auto& temporary = Headless::temporaryHome()) {
            std::error_code ignored;
            std::filesystem::remove_all(*temporary, ignored);
        }
        return 2;
    }
    PelmoraApp::saveWhenQuitting(app);
    if (window)
        for (const QString& link : links)
            QTimer::singleShot(0, window.get(), [&app, &window, link] {
                AppLinks::handle(link.toStdString(), app, window.get());
            });
    return application.exec();
}
