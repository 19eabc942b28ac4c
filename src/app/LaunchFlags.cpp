#include "app/LaunchFlags.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelmora {
namespace {

std::vector<std::string_view>& arguments() {
    static std::vector<std::string_view> list;
    return list;
}

}  // namespace

void LaunchFlags::setArguments(int argc, const char* const* argv) {
    arguments().clear();
    for (int i = 1; i < argc; ++i) arguments().emplace_back(argv[i]);
}

bool LaunchFlags::hasArgument(std::span<const std::string_view> list, std::string_view wanted) {
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

bool LaunchFlags::isUITestRun() {
    static const bool flag = std::getenv("XCTestConfigurationFilePath") != nullptr ||
                             std::getenv("XCTestSessionIdentifier") != nullptr;
    return flag;
}

bool LaunchFlags::isOffscreen() {
    static const bool flag = hasArgument(arguments(), "--offscreen");
    return flag;
}

bool LaunchFlags::isHeadlessRequested() {
    static const bool flag =
        hasArgument(arguments(), "--transcribe") || hasArgument(arguments(), "--caption");
    return flag;
}

}  // namespace pelmora
