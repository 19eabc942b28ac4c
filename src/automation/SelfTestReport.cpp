/*
 * Turns a check's outcome into one line of text and prints it through the session. Printing and
 * wording are kept apart, so formatReportLine gives the same line without a session.
 */
#include "automation/SelfTestReport.h"

#include "automation/ShotSession.h"

namespace pelmora {

namespace SelfTest {

std::string formatReportLine(std::string_view name, bool passed, std::string_view detail) {
    std::string line = passed ? "PASS " : "FAIL ";
    line += name;
    if (!detail.empty()) {
        line += " \u00B7 ";
        line += detail;
    }
    return line;
}

void report(const ShotSession& session, std::string_view name, bool passed,
            std::string_view detail) {
    session.print(formatReportLine(name, passed, detail));
}

}  // namespace SelfTest

}  // namespace pelmora
