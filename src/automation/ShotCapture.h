#pragma once
// Pictures of the application for the screenshot run: the main window drawn as a person sees
// it (sheets and dialogs over it drawn in at their places), single views drawn off screen at
// twice their size, and the PNG files they become with the run's "SHOT" lines.

#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "platform/core/Task.h"

namespace pelmora {

class ShotSession;

namespace Shots {

// Writes "<folder>/<name>.png" atomically and prints "SHOT <path> <w>x<h>" (pixels), or
// "SHOT failed <name>" when the picture cannot be encoded or written. True when written.
bool writeShot(const ShotSession& session, const QImage& picture, const std::string& name);

// The window shots are taken of: the off-screen window when the run has one, else the first
// top-level window that is visible, is no tool panel or pop-up and is wider than 400 points.
QWidget* findMainWindow(const ShotSession* session);

// Three or more of the nine points at 0.3, 0.5 and 0.7 of the width and height have an alpha
// below one half.
bool isMostlyTransparent(const QImage& picture);

// One picture of the window in device pixels, with the visible windows it owns (sheets,
// dialogs) drawn in at their places; null when the window cannot draw.
QImage grabWindow(QWidget* window);

// Up to four pictures 0.4 s apart, the first that is not mostly transparent, else the last.
Task<std::optional<QImage>> captureWindow(std::shared_ptr<ShotSession> session,
                                          QPointer<QWidget> window);

// Waits `delay` seconds, then captures the main window and writes it as `name`; "SHOT failed
// <name>" when there is no window or no picture.
Task<void> snapWindow(std::shared_ptr<ShotSession> session, std::string name, double delay);

// Hosts `view` (taken; deleted at the end) alone in an off-screen window of `size` points,
// lays it out, waits `delay` seconds, draws it at device pixel ratio 2 and writes the shot.
// The main window is made active again afterwards.
Task<void> captureView(std::shared_ptr<ShotSession> session, QWidget* view, std::string name,
                       QSize size, double delay);

// The view of `size` points drawn at ratio 2 (2w × 2h pixels, upright); null when the size is
// empty or too large to draw.
QImage drawView(QWidget* host, QSize size);

}  // namespace Shots

}  // namespace pelmora
