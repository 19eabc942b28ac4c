#pragma once
// A saved project's card on the home screen of the real `pelmora` on a virtual display, found by
// the colour of its thumbnail. The home's templates row stands above the projects, so in a small
// window the card may start below the fold: the search turns the wheel over the home, a step at
// a time, until the card is in sight, as a person scrolls to it.

#include <chrono>
#include <functional>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

namespace pelmora::testing {

class XvfbSession;

// The bounds of the largest patch of touching pixels (sideways or up and down) of `area` (the
// whole image when empty) within `tolerance` of `colour`; empty when there is none. A card's
// solid thumbnail, not the scattered pixels of that colour elsewhere.
QRect largestPatchNear(const QImage& image, const QColor& colour, int tolerance, QRect area = {});

struct HomeCardSearch {
    QColor colour;
    int tolerance = 24;
    // The window on the screen.
    QRect window;
    // The least patch taken for the card.
    QSize least{60, 60};
    std::chrono::milliseconds limit = std::chrono::seconds(60);
    // What else the screen must show first (the window at its new size, say); none: nothing.
    std::function<bool(const QImage& screen)> ready;
};

// The card's bounds on the screen once it shows (scrolled into sight when needed); empty when it
// did not within the limit. `screen` holds the last grab.
QRect findHomeProjectCard(XvfbSession& display, const HomeCardSearch& search,
                          QImage* screen = nullptr);

}  // namespace pelmora::testing
