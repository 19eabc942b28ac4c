/*
 * Carries one command-line run from the choice of its data folder to the end of the process.
 * prepareHome may point PELMORA_HOME at a fresh temporary path; run then records the app, picks
 * the job and hands its status to finish, which completes saves, removes that folder and exits.
 * The chosen folder and the app sit in function-local statics these steps share, so prepareHome
 * must come before anything reads PELMORA_HOME. The remaining functions serve the jobs: option
 * lookup, line output, language choice and progress printers that tolerate calls from several
 * threads.
 */
#include "cli/Headless.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "appmodel/AppModel.h"
#include "cli/OffMain.h"
#include "editor/ProjectEditor.h"
#include "model/Uuid.h"
#include "sound/Transcriber.h"
#include "sound/Translator.h"
#include "state/AppSettings.h"
#include "state/MediaLibrary.h"

namespace pelmora::Headless {
namespace {

std::optional<std::filesystem::path>& chosen() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

// The model whose saves `finish` completes; set by `run`.
AppModel*& runningApp() {
    static AppModel* app = nullptr;
    return app;
}

// Text and line feed go out in a single fwrite, so lines printed from different threads do not
// mix. The flush matters for standard output, which is fully buffered when it is a pipe.
void writeAll(std::FILE* stream, std::string_view text) {
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace

void prepareHome(Arguments arguments) {
    if (std::find(arguments.begin(), arguments.end(), "--caption") == arguments.end()) return;
    const char* home = std::getenv("PELMORA_HOME");
    // A caller's own folder leaves chosen() empty, which is what keeps finish from deleting it.
    if (home && *home) return;
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    // On an error the returned path is empty, and the folder would otherwise land in the current
    // directory.
    if (error) temporary = "/tmp";
    const std::filesystem::path folder =
        temporary / ("pelmora-headless-" + Uuid::random().toString());
    ::setenv("PELMORA_HOME", folder.c_str(), 1);
    chosen() = folder;
}

const std::optional<std::filesystem::path>& temporaryHome() { return chosen(); }

void run(AppModel& app, Arguments arguments) {
    runningApp() = &app;
    const bool caption =
        std::find(arguments.begin(), arguments.end(), "--caption") != arguments.end();
    // Stays a failure when the job throws, so finish still runs and cleans up after an exception.
    int status = exitFailure;
    try {
        status = caption ? runCaption(app, arguments) : runTranscribe(app, arguments);
    } catch (const std::exception& error) {
        printError(error.what());
    }
    finish(status);
}

void finish(int status) {
    // Pending writes end first: in a data folder of the caller's, what the run made must reach
    // it whole (the project with its captions, the library's record of the imported file); in
    // a temporary one, a late write would make the folder again after it was removed.
    if (AppModel* app = runningApp()) {
        if (ProjectEditor* editor = app->getEditor()) {
            editor->save();
            app->getProjects().finishPendingSave(editor->getProject().id);
        }
        app->getLibrary().waitForPendingSaves();
    }
    if (const auto& temporary = chosen()) {
        std::error_code ignored;
        std::filesystem::remove_all(*temporary, ignored);
    }
    // _Exit runs no static destructors or exit handlers and need not flush, so both streams are
    // flushed by hand.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

std::optional<std::string> optionValue(Arguments arguments, std::string_view flag) {
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    // The flag may be the last argument, so its successor is checked before it is read. In
    // "--style --out a.mp4" the style has no value, rather than the value "--out".
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    const std::string_view value = *std::next(found);
    if (value.starts_with("--")) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> optionURL(Arguments arguments, std::string_view flag) {
    std::optional<std::string> value = optionValue(arguments, flag);
    if (!value) return std::nullopt;
    if (value->starts_with("~")) {
        const char* home = std::getenv("HOME");
        value = std::string(home ? home : "") + value->substr(1);
    }
    std::error_code error;
    std::filesystem::path url = std::filesystem::absolute(*value, error);
    // On an error absolute gives an empty path; the value as typed is kept instead.
    return error ? std::filesystem::path(*value) : url;
}

void printError(std::string_view text) { writeAll(stderr, text); }

void printResult(std::string_view text) { writeAll(stdout, text); }

std::string spokenLanguage(AppModel& app, Arguments arguments, const std::filesystem::path& media) {
    const std::string language = optionValue(arguments, "--language").value_or("auto");
    if (language != "auto") return language;
    const std::string stored = app.getSettings().transcriptionLocale();
    const std::optional<std::string> chosenLocale = awaitOffMain(
        [media, stored] { return Transcriber().chooseInstalledLocale(media, stored); });
    return chosenLocale.value_or(stored);
}

std::string translateTargetMessage() {
    std::string message = "--translate is a language: ";
    bool first = true;
    for (const auto& language : Translator::languageNames) {
        if (!first) message += ", ";
        message += language.name;
        first = false;
    }
    return message + " (or its code: fr, es, pt-BR, zh-Hant).";
}

std::optional<std::string> translateTarget(Arguments arguments) {
    // optionValue answers none both for an absent flag and for a flag without a value. Only the
    // first is allowed here, so presence is tested separately.
    if (std::find(arguments.begin(), arguments.end(), "--translate") == arguments.end())
        return std::nullopt;
    const std::optional<std::string> value = optionValue(arguments, "--translate");
    std::optional<std::string> code = value ? Translator::parseLanguage(*value) : std::nullopt;
    if (!code) throw UsageError(translateTargetMessage());
    return code;
}

void printTranslationProgress(double fraction) {
    // A fraction that is not a number has no whole part to print.
    if (!std::isfinite(fraction) || fraction >= 1) return;
    printError("Translating " + std::to_string(static_cast<long long>(std::trunc(fraction * 100))) +
               " %");
}

std::function<void(double)> modelDownloadPrinter() {
    // Shared because std::function may be copied and all copies must count together. Starting at
    // -1 lets tenth 0 print.
    auto printed = std::make_shared<std::atomic<int>>(-1);
    return [printed](double fraction) {
        if (!std::isfinite(fraction)) return;
        const int tenth = static_cast<int>(std::trunc(std::clamp(fraction, 0.0, 1.0) * 10));
        int seen = printed->load();
        while (tenth > seen) {
            // A failed exchange reloads `seen`, so the loop either tries again or finds that
            // another thread has printed this tenth or a later one. A fraction of 0.37 prints as
            // 0.3, and a later 0.35 prints nothing.
            if (printed->compare_exchange_weak(seen, tenth)) {
                printError(Translator::describeModelDownload(tenth / 10.0));
                return;
            }
        }
    };
}

std::string translatingLine(std::string_view target) {
    return "Translating to " + Translator::describeLanguage(target) + " on this computer…";
}

void Progress::report(double fraction) {
    if (!std::isfinite(fraction)) return;
    // Clamped before the cast, since converting a double outside int's range is undefined. 0.47
    // becomes 4 and prints 40 %; -1 becomes -10, below the initial -1, and prints nothing.
    const double scaled = std::trunc(std::clamp(fraction, -1.0, 2.0) * 10);
    const int tenth = static_cast<int>(scaled);
    // The line is written under the lock: written after it, two threads' lines could cross.
    std::lock_guard<std::mutex> guard(lock_);
    if (last_ >= tenth) return;
    last_ = tenth;
    // Completion is recorded but not printed, which silences any late, smaller report.
    if (tenth >= 10) return;
    printError("Exporting " + std::to_string(tenth * 10) + " %");
}

}  // namespace pelmora::Headless
