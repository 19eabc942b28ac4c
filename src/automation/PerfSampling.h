#pragma once
// Two measures of the screenshot run: how busy and how large the process is while it sits in
// a state (one "PERF" line), and how long one move of a brush stroke takes on a layer, with or
// without the live raster the canvas shows while painting. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "render/PaintTools.h"

namespace pelmora {

class ProjectEditor;
class ShotSession;

namespace Shots {

// User plus system processor time of the process itself (every thread, no children), seconds.
double cpuSeconds();
// The resident memory of the process in mebibytes (bytes shifted right by 20); -1 when the
// kernel's status file cannot be read.
int footprintMB();

// "PERF <label>: <cpu>% CPU · <mb> MB": the processor time over the elapsed time, times 100,
// with no decimals (more than 100 when several threads work); 0 when no time elapsed.
std::string formatPerfLine(std::string_view label, double cpuUsed, double elapsed, int mb);

// Waits `seconds` on the run's clock doing nothing else (a cancelled wait counts as finished),
// then prints the line for what the process used meanwhile. Elapsed time is read on the steady
// clock, so a step of the wall clock cannot distort it.
Task<void> samplePerf(std::shared_ptr<ShotSession> session, std::string label, double seconds);

// The brush of the paint measure: size 60, hardness 0.7, opacity 1, the sky blue.
BrushSettings perfBrush();

// The k-th of the 60 stroke points inside `rect` (canvas points): x at k/60 of the width, y
// around the middle by sin(9k/60) × 0.2 of the height.
Point perfStrokePoint(const Rect& rect, int k);

// Paints 60 moves of the brush on the layer's pixels (a live raster when `useLiveRaster`),
// showing each on the editor's raster preview when `preview`; after each move waits 2 ms,
// delivers posted events and redraws `canvas` at once when given. Clears the raster preview at
// the end. Answers the mean milliseconds of one move on the steady clock, waits included, or
// 0 when no raster session opens (nothing painted, the preview only cleared).
Task<double> paintStroke(std::shared_ptr<ShotSession> session, bool useLiveRaster, bool preview,
                         Layer layer, std::shared_ptr<ProjectEditor> editor, Uuid layerID,
                         Rect rect, QPointer<QWidget> canvas = {});

}  // namespace Shots

}  // namespace pelmora
