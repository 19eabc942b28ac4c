#pragma once
// The open panels of the one-step starts: a file chosen here goes to the start's steps
// (appmodel/QuickStartSteps.h), or a sheet opens. The menus "New Carousel…", "Open File…" and
// "Transcribe File…" run them. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "appmodel/QuickStartSteps.h"
#include "appmodel/QuickStartTiles.h"
#include "model/Workspace.h"
#include "ui/shell/UnbuiltViews.h"

class QWidget;

namespace pelmora {

class AppModel;

// The kinds of file the open panel offers.
enum class ContentType { image, movie, audio };

namespace QuickStarts {

// The open panel for one file of the types; `done` gets the file, or none when cancelled.
void chooseFile(const std::vector<ContentType>& types,
                std::function<void(std::optional<std::filesystem::path>)> done,
                QWidget* parent = nullptr);
// The view a start leads to when that view may not be built yet; none for the others.
std::optional<UnbuiltView> viewOf(QuickStart start);
// Whether a start's tile is offered: its view is built.
bool isOffered(QuickStart start);
// The tiles of a home mode whose views are built, in their order.
std::vector<QuickStart> offeredTiles(Workspace homeMode);
// Runs a tile's task; the Create window closes first. A start whose view is not built
// answers with its toast and changes nothing.
void perform(QuickStart start, AppModel& app);
// "Open File…": a picture, a movie or a Photoshop file.
void openFile(AppModel& app);
// "Transcribe File…": a movie or sound file into the transcript sheet.
void transcribeFile(AppModel& app);

}  // namespace QuickStarts

}  // namespace pelmora
