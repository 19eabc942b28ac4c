// Test main for the window's tests: a QApplication on the offscreen platform (unless the
// environment names another), in the application's theme, with animations reaching their end
// at once so every state is checked without waiting.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/core/LongWork.h"
#include "platform/gpu/LeakSuppressions.h"
#include "platform/ui/Motion.h"
#include "ui/kit/Theme.h"
#include "ui/shell/NightSky.h"


int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pelmora");
    // Windows closed by the tests must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    pelmora::Theme::applyTo(app);
    pelmora::Motion::setInstant(true);
    // Skies draw on the GPU only in the tests of the sky.
    pelmora::NightSky::setRenderingSuppressed(true);
    const int status = RUN_ALL_TESTS();
    // A frame still drawing on the long-work threads (a 3D view's, a thumbnail's) ends before
    // the statics and the GL driver go and the leak check stops every thread.
    pelmora::endLongWork(std::chrono::seconds(60));
    return status;
}
