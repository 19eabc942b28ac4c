/*
 * Builds a line edit whose frame, fill and focus colour come from one style sheet, with the
 * placeholder doubling as its accessible name.
 */
#include "ui/kit/RoundedField.h"

#include <QLineEdit>
#include <QPalette>

#include "ui/kit/Theme.h"

namespace pelmora {

QLineEdit* makeRoundedField(const QString& placeholder, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setPlaceholderText(placeholder);
    line->setAccessibleName(placeholder);
    line->setFont(Theme::body());
    line->setFixedHeight(roundedFieldHeight);
    line->setStyleSheet(QStringLiteral(
        "QLineEdit { background: rgba(255, 255, 255, 15); border: 1px solid rgba(255, 255, 255, 41);"
        " border-radius: 6px; padding: 0 8px; color: rgb(237, 242, 255); }"
        " QLineEdit:focus { border-color: rgba(94, 209, 255, 150); }"));
    // The style sheet names no placeholder colour, so that one goes in through the palette, read
    // after the sheet is set.
    QPalette colours = line->palette();
    colours.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    line->setPalette(colours);
    return line;
}

}  // namespace pelmora
