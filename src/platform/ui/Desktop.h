#pragma once
// What the interface asks of the desktop: open a link in the browser, show a folder in the
// file manager, let the user choose files, and ask a yes-or-no question. Each goes through one
// replaceable function, so tests see what would have been opened and answer the panels.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pelmora {

struct OpenPanelRequest {
    std::string title;
    // Name filters as the panel shows them ("Pictures (*.png *.jpg)"); empty for any file.
    std::vector<std::string> filters;
    bool multiple = false;
};

struct QuestionRequest {
    std::string text;         // the question
    std::string acceptLabel;  // the button that answers yes
};

struct DesktopSeams {
    // Opens a link with the desktop's default handler (the browser for web links).
    std::function<void(const std::string& url)> openURL;
    // Shows a folder in the file manager.
    std::function<void(const std::filesystem::path& folder)> revealFolder;
    // Asks for files; answers the chosen paths (none when cancelled), later, on the main thread.
    std::function<void(QWidget* parent, const OpenPanelRequest& request,
                       std::function<void(std::vector<std::filesystem::path>)> done)>
        chooseFiles;
    // Asks a question window-modally; answers later, on the main thread.
    std::function<void(QWidget* parent, const QuestionRequest& request,
                       std::function<void(bool accepted)> done)>
        ask;
};

namespace Desktop {

// The seams in force (the desktop's own unless replaced).
const DesktopSeams& seams();
// Replaces the seams; answers the ones in force before. Main thread.
DesktopSeams replaceSeams(DesktopSeams seams);
// The desktop's own: the default browser, the file manager over D-Bus
// (org.freedesktop.FileManager1) or else the folder opened, a file dialog, a message box.
DesktopSeams systemSeams();

inline void openURL(const std::string& url) { seams().openURL(url); }
inline void revealFolder(const std::filesystem::path& folder) { seams().revealFolder(folder); }
inline void chooseFiles(QWidget* parent, const OpenPanelRequest& request,
                        std::function<void(std::vector<std::filesystem::path>)> done) {
    seams().chooseFiles(parent, request, std::move(done));
}
inline void ask(QWidget* parent, const QuestionRequest& request,
                std::function<void(bool)> done) {
    seams().ask(parent, request, std::move(done));
}

}  // namespace Desktop

}  // namespace pelmora
