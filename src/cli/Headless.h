#pragma once
// The command-line mode: `pelmora --caption <video>` burns captions into a movie and
// `pelmora --transcribe <file>` writes a transcript, without a window. The process runs one
// job on the main thread, reports on standard error, prints its one result on standard output
// and ends with a status (0, 1, 64, 65 or 66).

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

class AppModel;

namespace Headless {

// The process's arguments, without the program's name.
using Arguments = std::span<const std::string_view>;

// Exit statuses, after the BSD sysexits convention.
inline constexpr int exitOK = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 64;
inline constexpr int exitDataError = 65;
inline constexpr int exitNoInput = 66;

// Whether this process runs the command-line mode (an argument "--transcribe" or "--caption").
bool isActive();

// When an argument equals "--caption" and PELMORA_HOME is unset or empty, points PELMORA_HOME
// at "pelmora-headless-<UUID>" in the temporary folder (without making it) and remembers it.
// Otherwise does nothing.
void prepareHome(Arguments arguments);

// The temporary data folder prepareHome chose, if it chose one; the command-line run removes
// it at its end.
const std::optional<std::filesystem::path>& temporaryHome();

// Runs the caption job when an argument is "--caption", else the transcribe job, then ends
// the process with the job's status. Main thread; never returns.
[[noreturn]] void run(AppModel& app, Arguments arguments);

// Ends the process with `status`: a temporary home is removed (a failure ignored); a data
// folder of the caller's keeps what was written, so pending project and library saves are
// finished first.
[[noreturn]] void finish(int status);

// The argument after the first one equal to `flag`, unless it is missing or begins with "--".
std::optional<std::string> optionValue(Arguments arguments, std::string_view flag);
// The option's value as a path: a leading "~" stands for the home folder, a relative path is
// taken from the current folder.
std::optional<std::filesystem::path> optionURL(Arguments arguments, std::string_view flag);

// The text and a line feed on standard error, at once.
void printError(std::string_view text);
// The job's result and a line feed on standard output, in one write.
void printResult(std::string_view text);

// The language the speech is transcribed in: "--language" unless it is absent or "auto";
// for "auto" the installed locale the transcriber picks for the file, else the stored
// transcription locale. Main thread.
std::string spokenLanguage(AppModel& app, Arguments arguments, const std::filesystem::path& media);

// An option value that is refused; `what()` is the line to print (status 64).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The translation's target language code; none without "--translate". Throws UsageError
// listing the 27 languages when the value is missing or not a language.
std::optional<std::string> translateTarget(Arguments arguments);
std::string translateTargetMessage();

// The translator's progress: "Translating N %" below 1, nothing at 1 or above, nor for a
// fraction that is not a number.
void printTranslationProgress(double fraction);

// Prints "Downloading the translation model… 30 %" for each tenth fetched, at most once; call
// from any thread.
std::function<void(double)> modelDownloadPrinter();

// "Translating to <language> on this computer…"
std::string translatingLine(std::string_view target);

// The export's progress: "Exporting 0 %" … "Exporting 90 %", each tenth at most once, rising,
// whatever thread reports.
class Progress {
public:
    void report(double fraction);

private:
    std::mutex lock_;
    int last_ = -1;
};

// The jobs; each answers its exit status. Main thread.
int runCaption(AppModel& app, Arguments arguments);
int runTranscribe(AppModel& app, Arguments arguments);

}  // namespace Headless

}  // namespace pelmora
