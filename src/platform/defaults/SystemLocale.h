#pragma once
// The user's locale, as the environment names it.

#include <string>
#include <string_view>

namespace pelmora {

// The locale identifier of the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty, with its code set (".UTF-8") and modifier ("@euro") dropped and "_" written as "-":
// "fr_BE.UTF-8" gives "fr-BE". The POSIX locale ("C", "POSIX" or nothing set) is "en-US-POSIX".
std::string currentLocaleIdentifier();

// The same derivation for one value of those variables.
std::string localeIdentifierFromPosix(std::string_view value);

// A month as the locale writes a date of only the year and the two-digit month ("03/2026" in
// en-US, "2026-03" in sv-SE), in the local time zone. `secondsSince1970` is the moment.
std::string formatYearMonth(double secondsSince1970, std::string_view localeIdentifier);

}  // namespace pelmora
