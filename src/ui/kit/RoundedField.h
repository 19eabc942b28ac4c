#pragma once
// The panels' one-line text field: a faint fill, a rounded hairline border that lights in the
// accent while focused, and a placeholder that also names it for assistive technology.

#include <QString>

class QLineEdit;
class QWidget;

namespace pelmora {

inline constexpr int roundedFieldHeight = 28;

QLineEdit* makeRoundedField(const QString& placeholder, QWidget* parent);

}  // namespace pelmora
