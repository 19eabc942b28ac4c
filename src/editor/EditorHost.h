#pragma once
// What the project editor needs of the application model that owns it: the stores, toasts
// and the clock. The application model implements it; the editor keeps a non-owning
// reference and never outlives it.

#include <optional>
#include <string>

#include "platform/core/Scheduler.h"
#include "editor/Toast.h"

namespace pelmora {

class BrandStore;
class MediaLibrary;
class ProjectEditor;
class ProjectStore;
struct Project;

class EditorHost {
public:
    virtual MediaLibrary& getLibrary() = 0;
    virtual ProjectStore& getProjects() = 0;
    virtual BrandStore& getBrand() = 0;
    // Replaces the toast shown.
    virtual void showToast(const std::string& message, Toast::Style style,
                           const std::optional<Toast::Action>& action = std::nullopt) = 0;
    // The clock and delayed work of the main thread.
    virtual Scheduler& getScheduler() = 0;
    // Opens the project in a new editor, saving and releasing the one open before (it may be
    // the caller), and the editor open now, if any.
    virtual void openEditor(Project project) = 0;
    virtual ProjectEditor* getEditor() const = 0;

protected:
    ~EditorHost() = default;
};

}  // namespace pelmora
