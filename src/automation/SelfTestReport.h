#pragma once
// The report line of the built-in tests: "PASS <name>" or "FAIL <name>", then " · <detail>"
// when the detail is not empty, one line on the run's output. It neither counts nor stores.

#include <string>
#include <string_view>

namespace pelmora {

class ShotSession;

namespace SelfTest {

std::string formatReportLine(std::string_view name, bool passed, std::string_view detail = {});
void report(const ShotSession& session, std::string_view name, bool passed,
            std::string_view detail = {});

}  // namespace SelfTest

}  // namespace pelmora
