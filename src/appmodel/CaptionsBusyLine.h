#pragma once
// The progress of one caption job shown in the editor's `captionsBusy`. Reports may come from
// any thread: each only queues a main-thread task that sets the line while the editor lives
// and the job has not ended, so a late report never overwrites the line of a finished job.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pelmora {

class ProjectEditor;

class CaptionsBusyLine {
public:
    explicit CaptionsBusyLine(const std::shared_ptr<ProjectEditor>& editor) : editor_(editor) {}
    CaptionsBusyLine(const CaptionsBusyLine&) = delete;
    CaptionsBusyLine& operator=(const CaptionsBusyLine&) = delete;
    // Ends the job: reports still queued are dropped.
    ~CaptionsBusyLine() { *running_ = false; }

    // A reporter for any thread; `format` turns each report into the line.
    template <class Report>
    std::function<void(const Report&)> reporter(
        std::function<std::optional<std::string>(const Report&)> format) const {
        return [editor = editor_, running = running_, format = std::move(format)](const Report& r) {
            std::optional<std::string> line = format(r);
            if (line) show(editor, running, std::move(*line));
        };
    }

private:
    // Queues a main-thread task that sets `line` while the editor lives and the job runs.
    static void show(std::weak_ptr<ProjectEditor> editor, std::shared_ptr<bool> running, std::string line);

    std::weak_ptr<ProjectEditor> editor_;
    // Read and written on the main thread only.
    std::shared_ptr<bool> running_ = std::make_shared<bool>(true);
};

}  // namespace pelmora
