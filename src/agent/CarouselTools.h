#pragma once
// The carousel family of the tool table: make_carousel writes or takes the slides and makes a
// new project of design pages; view_pages shows every page of the open project on one sheet;
// export_pages writes the pages as pictures, with the post's text beside them. Each run lives
// in its own file (MakeCarouselTool.cpp, ViewPagesTool.cpp, ExportPagesTool.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

#include "agent/AgentTool.h"
#include "model/Json.h"

namespace pelmora::CarouselTools {

// make_carousel, view_pages and export_pages, built once per process.
std::vector<AgentTool> makeTools();

// The three runs.
Task<ToolOutput> runMakeCarousel(Json arguments);
Task<ToolOutput> runViewPages(Json arguments);
Task<ToolOutput> runExportPages(Json arguments);

// view_pages: columns for n pages (n up to 3, 4 up to 8, else 5).
int sheetColumns(std::size_t pages);
// The largest sheet drawn, in pixels; a bigger one is a failed render, never an allocation.
inline constexpr std::int64_t largestSheetPixels = 64LL * 1024 * 1024;
// The sheet's pixel size for `count` pictures of w x h in `columns`; none when it would be
// empty or larger than `largestSheetPixels`.
std::optional<std::pair<int, int>> sheetSize(int columns, std::size_t count, int w, int h);
// The pictures side by side, 12 px apart on grey 0.2, laid out as the first one's size; none
// when the sheet would be too large.
std::optional<QImage> makeSheet(const std::vector<QImage>& pictures, int columns);

}  // namespace pelmora::CarouselTools
