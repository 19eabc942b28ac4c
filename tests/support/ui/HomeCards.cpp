#include "support/ui/HomeCards.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "support/ui/UiProbes.h"
#include "support/ui/XvfbSession.h"

namespace pelmora::testing {

QRect largestPatchNear(const QImage& image, const QColor& colour, int tolerance, QRect area) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRect box = area.isEmpty() ? pixels.rect() : area.intersected(pixels.rect());
    if (box.isEmpty()) return {};
    const int w = box.width(), h = box.height();
    // 1: near the colour and not yet part of a patch.
    std::vector<unsigned char> open(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(box.top() + y));
        for (int x = 0; x < w; ++x)
            open[std::size_t(y) * w + x] =
                colourDistance(QColor::fromRgba(row[box.left() + x]), colour) <= tolerance;
    }
    QRect best;
    long long bestCount = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!open[std::size_t(start)]) continue;
        open[std::size_t(start)] = 0;
        stack.assign(1, start);
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        long long count = 0;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            ++count;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            const auto visit = [&](int nx, int ny) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
                const std::size_t i = std::size_t(ny) * w + nx;
                if (!open[i]) return;
                open[i] = 0;
                stack.push_back(int(i));
            };
            visit(x - 1, y);
            visit(x + 1, y);
            visit(x, y - 1);
            visit(x, y + 1);
        }
        if (count > bestCount) {
            bestCount = count;
            best = QRect(box.left() + x0, box.top() + y0, x1 - x0 + 1, y1 - y0 + 1);
        }
    }
    return best;
}

QRect findHomeProjectCard(XvfbSession& display, const HomeCardSearch& search, QImage* screen) {
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = -1;
    qint64 shownSince = -1;
    int turns = 0;
    QImage grab;
    // One step of the wheel scrolls the home a little: enough of them reach the end of a long
    // list of projects.
    constexpr int mostTurns = 40;
    // Long enough for the home to paint after a step, even in a sanitizer build.
    constexpr qint64 settleMs = 1200;
    const QRect window = search.window;
    // Over the home's scrolling part (the bottom of the window, beside the section column),
    // then away to the column's empty foot so no card stays under the pointer.
    const QPoint wheelAt(window.center().x(), window.bottom() - 30);
    const QPoint restAt(window.left() + 8, window.bottom() - 8);
    QRect found;
    while (clock.elapsed() < search.limit.count()) {
        grab = display.grabScreen();
        if (!grab.isNull() && (!search.ready || search.ready(grab))) {
            found = largestPatchNear(grab, search.colour, search.tolerance, window);
            if (found.width() >= search.least.width() && found.height() >= search.least.height())
                break;
            found = {};
            // The window is up once most of it is painted (the bare screen is black).
            const bool painted =
                countNear(grab, Qt::black, 2, window) < window.width() * window.height() / 2;
            if (painted && shownSince < 0) shownSince = clock.elapsed();
            // The first step waits longer: the cards' thumbnails load after the window shows.
            const qint64 since = lastTurn < 0 ? (shownSince < 0 ? -1 : clock.elapsed() - shownSince)
                                              : clock.elapsed() - lastTurn;
            const qint64 wait = lastTurn < 0 ? 3 * settleMs : settleMs;
            if (painted && since >= wait && turns < mostTurns) {
                sendXInput(display.display(), "mousemove " + xdotoolPoint(wheelAt) +
                                                  " click 5 mousemove " + xdotoolPoint(restAt));
                lastTurn = clock.elapsed();
                ++turns;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
    if (screen) *screen = grab;
    return found;
}

}  // namespace pelmora::testing
