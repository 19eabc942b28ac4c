/*
 * Escapes a copy of the text; escape it once only, since a second pass turns "&&" into "&&&&".
 */
#include "ui/kit/MenuText.h"

namespace pelmora {

QString makeMenuText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString makeMenuText(std::string_view text) {
    return makeMenuText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

}  // namespace pelmora
