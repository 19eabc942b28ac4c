// Opening and closing the real pelmora as a desktop shows it, beside a bare Qt window started the
// same way (this program run again with --bare-window): each iteration starts the process on a
// virtual X display (Xvfb, under openbox when it is installed) and watches the screen from
// outside. Measured from the process's start: the window mapped, the window mapped with its
// backdrop painted (no black left at its corners and middle), the home's content painted (the
// quick-start tiles' colours in sight); then, with the window idle, Ctrl+Q typed until the
// process has ended. Every run starts on the same data folder, made by a first run that is not
// counted. For a 2-core machine run it under `taskset -c 0,1` (children keep the affinity).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QKeySequence>
#include <QPalette>
#include <QShortcut>
#include <QWidget>

#include "support/WorkFolder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string selfPath;
std::string displayName;
xcb_connection_t* x = nullptr;
xcb_screen_t* screen = nullptr;
std::vector<pid_t> helpers;  // Xvfb, openbox

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// The environment with `changes` ("NAME=value") put over it.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& c : changes) replaced |= c.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) out.push_back(entry);
    }
    out.insert(out.end(), changes.begin(), changes.end());
    return out;
}

// Waits for `pid` to end within `limit`; kills it past that. Answers whether it ended itself.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

bool runTool(const std::vector<std::string>& arguments) {
    const pid_t pid = spawn(arguments, environmentWith({"DISPLAY=" + displayName}));
    if (pid < 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t property) {
    auto* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// The viewable window of process `pid` (its _NET_WM_PID), searched two levels down from the
// root (a window manager's frame holds the client).
std::optional<xcb_window_t> windowOf(pid_t pid) {
    static const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    std::vector<xcb_window_t> level{screen->root};
    for (int depth = 0; depth < 2; ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t parent : level) {
            auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, parent), nullptr);
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) next.push_back(children[i]);
            std::free(tree);
        }
        for (xcb_window_t window : next) {
            if (cardinal(window, pidAtom) != std::uint32_t(pid)) continue;
            auto* attributes =
                xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
            const bool large = geometry && geometry->width >= 600 && geometry->height >= 400;
            std::free(geometry);
            if (viewable && large) return window;
        }
        level = std::move(next);
    }
    return std::nullopt;
}

struct Box {
    int x, y, w, h;
};

// The window's place on the screen.
std::optional<Box> boxOf(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
    if (!geometry) return std::nullopt;
    auto* at = xcb_translate_coordinates_reply(
        x, xcb_translate_coordinates(x, window, screen->root, 0, 0), nullptr);
    std::optional<Box> box;
    if (at) box = Box{at->dst_x, at->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(at);
    return box;
}

// Calls `each(r, g, b)` for every pixel of `box` on the screen (24-bit, BGRX).
template <typename Each>
bool forPixels(const Box& box, Each each) {
    auto* image = xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, box.x, box.y, box.w, box.h, ~0u),
        nullptr);
    if (!image) return false;
    const std::uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    for (int i = 0; i + 3 < length; i += 4) each(data[i + 2], data[i + 1], data[i]);
    std::free(image);
    return true;
}

// Painted: small patches at the corners and the middle all hold something other than the black
// of the empty screen.
bool backdropPainted(const Box& window) {
    const int s = 8;
    for (const auto [fx, fy] : {std::pair{0.02, 0.97}, {0.97, 0.97}, {0.5, 0.5}, {0.02, 0.5}, {0.97, 0.1}}) {
        const Box patch{window.x + int(fx * (window.w - s)), window.y + int(fy * (window.h - s)), s, s};
        bool black = false;
        if (!forPixels(patch, [&](int r, int g, int b) { black |= r + g + b < 6; }) || black) return false;
    }
    return true;
}

// The home's content: the quick-start tiles' saturated colours in the band where they stand.
bool contentPainted(const Box& window) {
    const Box band{window.x + window.w / 10, window.y + window.h / 4, window.w * 6 / 10, window.h / 4};
    int colourful = 0;
    forPixels(band, [&](int r, int g, int b) {
        const int high = std::max({r, g, b}), low = std::min({r, g, b});
        colourful += high > 170 && high - low > 110;
    });
    return colourful > 4000;
}

struct Run {
    double mapped = 0, painted = 0, content = 0, quit = 0;
    bool ok = false;
    std::string error;
};

// One start, idle moment and Ctrl+Q of `program`; `bare` has no home to wait for.
Run openAndClose(const std::vector<std::string>& program, const std::vector<std::string>& environment,
                 bool bare) {
    Run run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program, environment);
    if (pid < 0) {
        run.error = "could not start " + program.front();
        return run;
    }
    const auto limit = start + std::chrono::seconds(60);
    std::optional<xcb_window_t> window;
    std::optional<Box> box;
    while (Clock::now() < limit && !(run.painted > 0 && run.content > 0)) {
        if (!window && (window = windowOf(pid))) run.mapped = secondsSince(start);
        if (window && !box) box = boxOf(*window);
        if (box && run.painted == 0 && backdropPainted(*box)) run.painted = secondsSince(start);
        if (box && run.painted > 0 && run.content == 0 && (bare || contentPainted(*box)))
            run.content = secondsSince(start);
        if (run.painted == 0 || run.content == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (run.content == 0) {
        run.error = window ? "the window was never painted whole" : "no window appeared";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return run;
    }
    // Idle for a moment: what runs after the first frames has started; then Ctrl+Q.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    runTool({"xdotool", "windowfocus", "--sync", std::to_string(*window)});
    const Clock::time_point quitting = Clock::now();
    if (!runTool({"xdotool", "key", "ctrl+q"})) {
        run.error = "xdotool did not type Ctrl+Q";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return run;
    }
    if (!waitForExit(pid, std::chrono::seconds(30))) {
        run.error = "the process did not end within 30 s of Ctrl+Q";
        return run;
    }
    run.quit = secondsSince(quitting);
    run.ok = true;
    return run;
}

std::vector<std::string> pelmoraEnvironment(const fs::path& folder, bool mcp) {
    std::vector<std::string> changes{"DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb",
                                     "PELMORA_HOME=" + (folder / "home").string(),
                                     "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                     "XDG_DATA_HOME=" + (folder / "data").string(),
                                     "PELMORA_CLOUD_URL=http://127.0.0.1:9"};
    if (mcp) changes.push_back("PELMORA_MCP_PORT=" + std::to_string(47000 + ::getpid() % 2000));
    return environmentWith(changes);
}

void report(benchmark::State& state, const std::vector<Run>& runs) {
    double mapped = 0, painted = 0, content = 0, quit = 0;
    for (const Run& r : runs) {
        mapped += r.mapped;
        painted += r.painted;
        content += r.content;
        quit += r.quit;
    }
    const double n = runs.empty() ? 1 : double(runs.size());
    state.counters["mapped_s"] = mapped / n;
    state.counters["painted_s"] = painted / n;
    state.counters["content_s"] = content / n;
    state.counters["quit_s"] = quit / n;
}

// arg 0: pelmora, its data folder made by a first run; arg 1: the same with the MCP server on.
void PelmoraOpenAndQuit(benchmark::State& state) {
    pelmora::bench::WorkFolder folder("pelmora-bench-start");
    for (const char* sub : {"config", "data"}) fs::create_directories(folder.path / sub);
    const std::vector<std::string> environment = pelmoraEnvironment(folder.path, state.range(0) == 1);
    if (const Run first = openAndClose({PELMORA_APP_BINARY}, environment, false); !first.ok) {
        state.SkipWithError(first.error.c_str());
        return;
    }
    std::vector<Run> runs;
    for (auto _ : state) {
        const Run run = openAndClose({PELMORA_APP_BINARY}, environment, false);
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.content);
        runs.push_back(run);
    }
    report(state, runs);
}
BENCHMARK(PelmoraOpenAndQuit)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: a QApplication and one QWidget of the same size, its background filled, quitting on
// Ctrl+Q.
void BareQtWindowOpenAndQuit(benchmark::State& state) {
    const std::vector<std::string> environment =
        environmentWith({"DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb"});
    if (const Run first = openAndClose({selfPath, "--bare-window"}, environment, true); !first.ok) {
        state.SkipWithError(first.error.c_str());
        return;
    }
    std::vector<Run> runs;
    for (auto _ : state) {
        const Run run = openAndClose({selfPath, "--bare-window"}, environment, true);
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.content);
        runs.push_back(run);
    }
    report(state, runs);
}
BENCHMARK(BareQtWindowOpenAndQuit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int bareWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare");
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(11, 14, 31));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(1480, 920);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    QObject::connect(quit, &QShortcut::activated, &application, &QCoreApplication::quit);
    window.show();
    return application.exec();
}

// A virtual display of its own (and openbox on it when installed); false when Xvfb failed.
bool startDisplay() {
    int pipe[2];
    if (::pipe(pipe) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
    const pid_t xvfb = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                              "-br", "-noreset"},
                             environmentWith({}), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (xvfb < 0) return false;
    helpers.push_back(xvfb);
    std::string number;
    char c;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe[0]);
    if (number.empty()) return false;
    displayName = ":" + number;
    x = xcb_connect(displayName.c_str(), nullptr);
    if (!x || xcb_connection_has_error(x)) return false;
    screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (std::system("command -v openbox >/dev/null 2>&1") == 0) {
        const pid_t manager = spawn({"openbox"}, environmentWith({"DISPLAY=" + displayName}));
        if (manager > 0) {
            helpers.push_back(manager);
            const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
            const auto until = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < until) {
                auto* reply = xcb_get_property_reply(
                    x, xcb_get_property(x, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
                const bool ready = reply && xcb_get_property_value_length(reply) >= 4;
                std::free(reply);
                if (ready) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return bareWindow(argc, argv);
    selfPath = fs::canonical("/proc/self/exe").string();
    if (!startDisplay()) {
        std::fprintf(stderr, "bench_app_start: Xvfb did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (x) xcb_disconnect(x);
    for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
        ::kill(*it, SIGTERM);
        ::waitpid(*it, nullptr, 0);
    }
    return 0;
}
