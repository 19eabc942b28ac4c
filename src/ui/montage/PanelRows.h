#pragma once
// The rows the montage's side panels are made of: the main action's button across the width,
// quiet row buttons, and the hints in the small or body font and the muted colour.

#include <functional>
#include <string>

#include <QColor>
#include <QString>

class QAbstractButton;
class QFont;
class QLabel;
class QLineEdit;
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
// A one-line text field with a rounded border and a placeholder.
QLineEdit* field(const QString& placeholder, QWidget* parent);
// A hairline across the width, between groups of rows.
QWidget* divider(QWidget* parent);
// A symbol in a colour, `side` points square.
QWidget* symbol(std::string name, QColor colour, int side, QWidget* parent);

}  // namespace pelmora::PanelRows
