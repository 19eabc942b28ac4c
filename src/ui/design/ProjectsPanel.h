#pragma once
// The design workspace's "Projects" side panel: the user's other saved projects, newest first,
// each with its thumbnail, name and format, and a menu that brings a copy of its first page in
// ("Import its page here") or opens it instead of this one ("Open"). The list follows the
// project store; the open project is never listed.

#include <vector>

#include <QWidget>

#include "state/ProjectStore.h"

class QMenu;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
class AppModel;
class ProjectThumb;

class ProjectsPanel : public QWidget {
    Q_OBJECT

public:
    ProjectsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent = nullptr);
    // The panel for the editor of an application model; none for an editor without one.
    static QWidget* make(ProjectEditor& editor, QWidget* parent);

    // The projects listed: every summary but the open project's, in the store's order.
    static std::vector<ProjectSummary> listedProjects(const std::vector<ProjectSummary>& summaries,
                                                      const Uuid& openID);

    // A row's menu: "Import its page here" and "Open".
    QMenu* buildMenu(const Uuid& projectID, QWidget* parent);
    // "Import its page here": the other project read off the main thread, its first page
    // appended as "Import a page" if this editor is still the open one.
    void importPage(const Uuid& projectID);
    // "Open": the application saves this project and opens that one.
    void open(const Uuid& projectID);

    const std::vector<QWidget*>& rows() const { return rows_; }
    const std::vector<ProjectThumb*>& thumbs() const { return thumbs_; }

private:
    void followStore();

    AppModel& app_;
    ProjectEditor& editor_;
    QVBoxLayout* list_;
    std::vector<QWidget*> rows_;
    std::vector<ProjectThumb*> thumbs_;
    std::vector<ProjectSummary> shown_;
    // The editor went (another project opened): the panel reads nothing more of it.
    bool editorGone_ = false;
};

}  // namespace pelmora
