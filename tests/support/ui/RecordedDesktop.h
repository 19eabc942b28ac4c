#pragma once
// Stands in for the desktop while it lives: records the links and folders the interface asks
// to open and the texts it copies, and answers open panels and questions from queues the test
// fills (an empty queue answers "cancelled" and "no").

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/Desktop.h"

namespace pelmora::testing {

class RecordedDesktop {
public:
    RecordedDesktop() {
        DesktopSeams seams;
        seams.openURL = [this](const std::string& url) { openedURLs.push_back(url); };
        seams.revealFolder = [this](const std::filesystem::path& folder) {
            revealedFolders.push_back(folder);
        };
        seams.chooseFiles = [this](QWidget* parent, const OpenPanelRequest& request,
                                   std::function<void(std::vector<std::filesystem::path>)> done) {
            panels.push_back(request);
            panelParents.emplace_back(parent);
            std::vector<std::filesystem::path> answer;
            if (!panelAnswers.empty()) {
                answer = std::move(panelAnswers.front());
                panelAnswers.pop_front();
            }
            // Panels answer later, as the real one does.
            QTimer::singleShot(0, [done, answer] { done(answer); });
        };
        seams.revealItem = [this](const std::filesystem::path& item) {
            revealedItems.push_back(item);
        };
        seams.chooseSaveFile = [this](QWidget*, const SavePanelRequest& request,
                                      std::function<void(std::optional<std::filesystem::path>)> done) {
            savePanels.push_back(request);
            std::optional<std::filesystem::path> answer;
            if (!saveAnswers.empty()) {
                answer = std::move(saveAnswers.front());
                saveAnswers.pop_front();
            }
            QTimer::singleShot(0, [done, answer] { done(answer); });
        };
        seams.ask = [this](QWidget*, const QuestionRequest& request,
                           std::function<void(bool)> done) {
            questions.push_back(request);
            bool answer = false;
            if (!questionAnswers.empty()) {
                answer = questionAnswers.front();
                questionAnswers.pop_front();
            }
            QTimer::singleShot(0, [done, answer] { done(answer); });
        };
        seams.copyText = [this](const std::string& text) { copiedTexts.push_back(text); };
        before_ = Desktop::replaceSeams(std::move(seams));
    }
    ~RecordedDesktop() { Desktop::replaceSeams(std::move(before_)); }
    RecordedDesktop(const RecordedDesktop&) = delete;
    RecordedDesktop& operator=(const RecordedDesktop&) = delete;

    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> revealedFolders;
    std::vector<OpenPanelRequest> panels;
    // The window each open panel was asked over (null for none).
    std::vector<QPointer<QWidget>> panelParents;
    std::deque<std::vector<std::filesystem::path>> panelAnswers;
    std::vector<std::filesystem::path> revealedItems;
    std::vector<SavePanelRequest> savePanels;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    std::vector<QuestionRequest> questions;
    std::deque<bool> questionAnswers;
    // The texts put on the clipboard, in order.
    std::vector<std::string> copiedTexts;

private:
    DesktopSeams before_;
};

}  // namespace pelmora::testing
