#pragma once
// The built-in self-test of the services, run as the "selftest" group of a screenshot run: the
// MCP server and its stdio bridge, the system voices, on-device transcription, the rough cut
// and captions, subject cut-outs and their editing, tracking, the pixel tools and, with a key,
// live generation. One "PASS" or "FAIL" line per check, in a fixed order; a failed check never
// stops the run. Main thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "automation/LaunchContent.h"
#include "model/Json.h"
#include "platform/core/Task.h"

namespace pelmora {

class AgentBridge;
class ProjectEditor;
struct Design;
class ShotSession;

namespace SelfTest {

// The MCP server's port during the run.
inline constexpr std::uint16_t kTestPort = 19556;
// The port the setting holds when it held none before the run.
inline constexpr int kDefaultPort = 19555;
inline constexpr const char* kTestSentence =
    "Hello, this is a test. Um, this is a test of Pelmora.";

// What a run may be told besides its inputs; the defaults are the application's own.
struct Options {
    // The port the mcpPort setting holds during the run.
    std::uint16_t testPort = kTestPort;
    // The bridge helper; none: found beside the executable (bridgeHelperPath).
    std::optional<std::filesystem::path> bridgeHelper;
    // How long the bridge may take before it is ended.
    std::chrono::milliseconds bridgeTimeout{60'000};
    // A recording that stands for the voice's speech (checks of the chain past the voice).
    std::optional<std::filesystem::path> spokenSample;
};

// "PASS <name>" or "FAIL <name>", then " · <detail>" when the detail is not empty.
std::string formatReportLine(std::string_view name, bool passed, std::string_view detail = {});
// Prints one report line on the run's output.
void report(const ShotSession& session, std::string_view name, bool passed,
            std::string_view detail = {});

// The whole run: the families in order, the server on the test port, the port setting
// restored at the end.
Task<void> run(std::shared_ptr<ShotSession> session, std::shared_ptr<const Seed::Result> seed,
               std::shared_ptr<AgentBridge> bridge, Options options = {});

// --- The MCP server and the stdio bridge ------------------------------------------------------

// The bridge helper: "pelmora-mcp" in `executableFolder` when it is an executable file, else
// "../libexec/pelmora/pelmora-mcp" from there when that is; none otherwise.
std::optional<std::filesystem::path> findBridgeHelper(const std::filesystem::path& executableFolder);
// The three lines the bridge check writes.
const std::vector<std::string>& bridgeLines();

// One JSON-RPC request to the server over loopback HTTP with the bearer token (none: the
// server's own): the reply when it is a JSON object, else none. The status is not looked at.
Task<std::optional<Json>> postMCP(Json body, std::optional<std::string> token,
                                  std::shared_ptr<AgentBridge> bridge);

// The bridge's whole standard output for the lines (empty when it does not start, its output is
// not UTF-8, or it outlasts `timeout`, after which it is ended by its pid).
Task<std::string> runBridge(std::filesystem::path executable, std::string endpoint,
                            std::string token, std::vector<std::string> lines,
                            std::chrono::milliseconds timeout);

// Checks 1 to 9, on the open video project.
Task<void> runMCPChecks(std::shared_ptr<ShotSession> session, std::shared_ptr<AgentBridge> bridge,
                        Options options);

// --- Voice, transcription, rough cut and captions ------------------------------------------

// Checks 10 to 14, on the open video project.
Task<void> runSpeechChecks(std::shared_ptr<ShotSession> session, Options options);

// --- Cut-outs ------------------------------------------------------------------------------

// 800 × 800, the night test picture with an orange disc on an orange block; null only when the
// bitmap cannot be made.
QImage makePortraitPicture();
// The brightness of the image at a page point (the image covering the design): the
// un-premultiplied red + green + blue of the pixel × 85, cut to a whole number; -1 outside
// the image or on a fully transparent pixel.
int brightnessAt(const QImage& image, const Design& design, double x, double y);
// The "cutout.renders" rule: the page and its background differ by less than 12 at the
// corner and by 13 or more in the middle.
bool rendersCutout(int cornerPage, int cornerBackground, int middlePage, int middleBackground);

// Check 15 on the portrait (null: not made).
void checkVisionCutout(const std::shared_ptr<ShotSession>& session, const QImage& portrait);
// Checks 16 to 22 on the open design project.
Task<void> runCutoutPageChecks(std::shared_ptr<ShotSession> session, QImage portrait);

// --- Tracking, pixel tools and live generation -----------------------------------------------

// "reframe.track": at least 4 samples pass.
bool tracksEnough(std::size_t samples);
// Checks 23 to 26; the video is the demo's as it was seeded.
Task<void> runTrackingAndPixelChecks(std::shared_ptr<ShotSession> session, Project video);
// Check 26 alone (nothing without a key).
Task<void> runGenerationCheck(std::shared_ptr<ShotSession> session);
// The text of a failure with every trace of the key and of an Authorization header taken out.
std::string withoutSecret(std::string text, std::string_view key);

}  // namespace SelfTest

}  // namespace pelmora
