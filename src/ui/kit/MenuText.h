#pragma once
// Texts of menus, actions and buttons made from data (names of formats, fonts, filters,
// adjustments). Qt reads an ampersand in them as the mark of a keyboard mnemonic, so "Black &
// White" would show as "Black _White"; here it is doubled and shows as itself.

#include <string_view>

#include <QString>

namespace pelmora {

// The text with every ampersand doubled.
QString makeMenuText(const QString& text);
QString makeMenuText(std::string_view text);

}  // namespace pelmora
