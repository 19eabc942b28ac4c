#pragma once
// The checks group's pieces: the padded export checks panel and the lines it prints.

#include <string>

#include <QWidget>

#include "study/VideoCheck.h"

namespace pelmora::Shots {

// `checks` (taken) inset by 26 points on every edge, 480 points wide, its content at the top.
QWidget* padExportChecks(QWidget* checks);

// "PERF checks: <n> findings in <t> s", the time with one decimal.
std::string describeChecksSummary(std::size_t count, double seconds);

// "PERF <weight> <m:ss> <kind>: <title> | <detail>".
std::string describeCheckFinding(const VideoCheck& check);

}  // namespace pelmora::Shots
