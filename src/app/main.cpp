// pelmora: the desktop application.

#include <cstdlib>
#include <iostream>

#include <QGuiApplication>

#include "agent/AgentBridge.h"
#include "app/LaunchFlags.h"
#include "app/PelmoraApp.h"
#include "appmodel/AppModel.h"
#include "platform/core/Allocator.h"

int main(int argc, char** argv) {
    using namespace pelmora;
    keepFreedMemoryForReuse();
    LaunchFlags::setArguments(argc, argv);
    // Without a display (a server, a container) Qt's drawing still works off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("Pelmora");
    QGuiApplication::setApplicationVersion(PELMORA_VERSION);
    PelmoraApp::quitOnSignals();

    // Made on the main thread before anything else reads it.
    AppModel& app = AppModel::shared();
    if (PelmoraApp::launch(app, AgentBridge::shared(), std::cerr) != PelmoraApp::Launch::running)
        return 2;

    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&app] { PelmoraApp::saveOnQuit(app); });
    return application.exec();
}
