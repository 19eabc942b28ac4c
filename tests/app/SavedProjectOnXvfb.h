#pragma once
// What the real-display checks of a saved project share: where the home page shows the saved
// project's card, read from the same window laid out in the test's process (the real run stores
// its window at the same place and size, so that window and screen coordinates agree). The
// home page's card is looked for here only, so a change of the home's layout is met in one place.

#include <optional>

#include <QCoreApplication>
#include <QPoint>
#include <QRegion>

#include "appmodel/AppModel.h"
#include "ui/home/ProjectGrid.h"
#include "ui/shell/MainWindow.h"

namespace pelmora::testing {

// The centre of the home page's card of the first saved project in `window`'s coordinates,
// once the editor is closed and the store read again; none when the home shows no card or
// the card is out of sight.
inline std::optional<QPoint> findSavedProjectCard(AppModel& app, MainWindow& window) {
    app.getProjects().reload();
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    auto* grid = window.findChild<ProjectGrid*>();
    if (!grid || !grid->isVisible() || grid->projects().empty()) return std::nullopt;
    const QPoint centre = grid->cardRect(0).center().toPoint();
    if (!grid->visibleRegion().contains(centre)) return std::nullopt;
    return grid->mapTo(&window, centre);
}

}  // namespace pelmora::testing
