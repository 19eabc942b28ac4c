#pragma once
// The rows the montage's side panels are made of: the main action's button across the width,
// quiet row buttons, and the hints in the small or body font and the muted colour.

#include <functional>

#include <QString>

class QAbstractButton;
class QFont;
class QLabel;
class QWidget;

namespace pelmora::PanelRows {

// The primary button across the width, `height` points high (its glow kept inside the row).
QWidget* primary(const QString& title, int height, std::function<void()> action, QWidget* parent);
// The row's button inside a primary row.
QAbstractButton* buttonOf(QWidget* row);
// A quiet button across the width.
QAbstractButton* quiet(const QString& title, std::function<void()> action, QWidget* parent);
// A wrapped hint in the small font (or the body font) and the muted colour.
QLabel* hint(const QString& text, QWidget* parent);
QLabel* bodyHint(const QString& text, QWidget* parent);

}  // namespace pelmora::PanelRows
