#pragma once
// What the interface asks of the desktop: open a link in the browser, show a folder in the
// file manager, let the user choose files, ask a yes-or-no question, and put text on the
// clipboard. Each goes through one
// replaceable function, so tests see what would have been opened and answer the panels.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pelmora {

struct OpenPanelRequest {
    std::string title;
    // Name filters as the panel shows them ("Pictures (*.png *.jpg)"); empty for any file.
    std::vector<std::string> filters;
    bool multiple = false;
    // Folders instead of files.
    bool directories = false;
    // Files and folders alike, several at once (with `multiple`).
    bool filesAndFolders = false;
    // The accepting button's title; the panel's own when empty.
    std::string prompt;
};

struct SavePanelRequest {
    std::string title;
    // The file name the panel suggests.
    std::string suggestedName;
    // Name filters as the panel shows them ("GIF (*.gif)"); empty for any file.
    std::vector<std::string> filters;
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
    // Asks where to save a file; answers the chosen path (none when cancelled), later, on the
    // main thread.
    std::function<void(QWidget* parent, const SavePanelRequest& request,
                       std::function<void(std::optional<std::filesystem::path>)> done)>
        chooseSaveFile;
    // Shows a file (or folder) selected in the file manager.
    std::function<void(const std::filesystem::path& item)> revealItem;
    // Asks a question window-modally; answers later, on the main thread.
    std::function<void(QWidget* parent, const QuestionRequest& request,
                       std::function<void(bool accepted)> done)>
        ask;
    // Puts plain text on the clipboard in place of what it held.
    std::function<void(const std::string& text)> copyText;
};

namespace Desktop {

// The seams in force (the desktop's own unless replaced).
const DesktopSeams& seams();
// Replaces the seams; answers the ones in force before. Main thread.
DesktopSeams replaceSeams(DesktopSeams seams);
// The desktop's own: the default browser, the file manager over D-Bus
// (org.freedesktop.FileManager1) or else the folder opened, a file dialog, a message box, the
// application's clipboard.
DesktopSeams systemSeams();

inline void openURL(const std::string& url) { seams().openURL(url); }
inline void revealFolder(const std::filesystem::path& folder) { seams().revealFolder(folder); }
inline void chooseFiles(QWidget* parent, const OpenPanelRequest& request,
                        std::function<void(std::vector<std::filesystem::path>)> done) {
    seams().chooseFiles(parent, request, std::move(done));
}
inline void chooseSaveFile(QWidget* parent, const SavePanelRequest& request,
                           std::function<void(std::optional<std::filesystem::path>)> done) {
    seams().chooseSaveFile(parent, request, std::move(done));
}
inline void revealItem(const std::filesystem::path& item) { seams().revealItem(item); }
// Reveals the item and, when no file manager can answer here, also hands `tell` the text that
// shows where the item is, for the caller to show.
void revealItemOrTell(const std::filesystem::path& item,
                      const std::function<void(const std::string& text)>& tell);
inline void ask(QWidget* parent, const QuestionRequest& request,
                std::function<void(bool)> done) {
    seams().ask(parent, request, std::move(done));
}

inline void copyText(const std::string& text) { seams().copyText(text); }

}  // namespace Desktop

}  // namespace pelmora
