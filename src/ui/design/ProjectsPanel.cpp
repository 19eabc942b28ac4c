/*
 * Builds the list of saved projects beside the open one and keeps it in step with the project
 * store. The constructor runs followStore once; it runs again when the store's summaries change or
 * the editor settles a change of its project. It filters the summaries through listedProjects and,
 * when the result differs from shown_, throws the rows away and builds new ones. A row's button
 * opens a menu that leads to importPage or open. Once the editor is destroyed, editorGone_ stops
 * followStore and importPage before they touch editor_.
 */
#include "ui/design/ProjectsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/LibraryImports.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Task.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/ProjectThumb.h"

namespace pelmora {

namespace {

// A listed project on its faint rounded card.
class ProjectRow : public QWidget {
public:
    explicit ProjectRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("projectRow"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.04));
        p.drawRoundedRect(QRectF(rect()), 9, 9);
    }
};

}  // namespace

// Gives null when the editor's app is not an AppModel, so a caller must be ready for no panel.
QWidget* ProjectsPanel::make(ProjectEditor& editor, QWidget* parent) {
    auto* app = dynamic_cast<AppModel*>(&editor.getApp());
    return app ? new ProjectsPanel(*app, editor, parent) : nullptr;
}

std::vector<ProjectSummary> ProjectsPanel::listedProjects(const std::vector<ProjectSummary>& summaries,
                                                          const Uuid& openID) {
    std::vector<ProjectSummary> listed;
    for (const ProjectSummary& summary : summaries)
        if (summary.id != openID) listed.push_back(summary);
    return listed;
}

ProjectsPanel::ProjectsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), app_(app), editor_(editor) {
    setObjectName(QStringLiteral("projectsPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = makeQuietScrollArea(this);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(14, 14, 14, 14);
    list_->setSpacing(10);
    auto* intro = makeLabel(QStringLiteral("Bring in the first page of another project, or open it."),
                            Theme::caption(), Theme::textSecondary(), content);
    intro->setWordWrap(true);
    list_->addWidget(intro);
    list_->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    // The destroyed signal comes from the QObject base's destructor, when the ProjectEditor part
    // is already gone, so the handler sets a flag and reads nothing through editor_.
    connect(&editor_, &QObject::destroyed, this, [this] {
        editorGone_ = true;
        hide();
    });
    ProjectStore& store = app_.getProjects();
    connect(&store, &ProjectStore::summariesChanged, this, &ProjectsPanel::followStore);
    // A new thumbnail revision needs no rebuild: the existing thumbs are handed the number and the
    // rows stay.
    connect(&store, &ProjectStore::thumbnailRevisionChanged, this, [this] {
        for (ProjectThumb* thumb : thumbs_) thumb->setRevision(app_.getProjects().getThumbnailRevision());
    });
    // A settled project field can mean another open id, which changes what listedProjects leaves
    // out.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project) followStore();
    });
    followStore();
}

void ProjectsPanel::followStore() {
    if (editorGone_) return;
    std::vector<ProjectSummary> listed =
        listedProjects(app_.getProjects().getSummaries(), editor_.getProject().id);
    // An equal list keeps its rows. With no other projects the first call also stops here, since
    // both lists are empty, and the panel shows just its intro text.
    if (listed == shown_ && rows_.size() == listed.size()) return;
    shown_ = listed;
    // Deletion waits for the event loop, so a row whose own signal led here is not destroyed
    // beneath it. Until then the row is out of the layout and hidden, and rows_ and thumbs_ no
    // longer point to it.
    for (QWidget* row : rows_) {
        list_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    thumbs_.clear();
    QWidget* content = list_->parentWidget();
    const std::int64_t revision = app_.getProjects().getThumbnailRevision();
    int at = 1;  // after the explanatory text
    for (const ProjectSummary& summary : shown_) {
        auto* row = new ProjectRow(content);
        row->setAccessibleName(QString::fromStdString(summary.name));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(10);
        auto* thumb = new ProjectThumb(summary.id, revision, false, row);
        thumb->setFixedSize(64, 48);
        line->addWidget(thumb);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* name = makeLabel(QString::fromStdString(summary.name),
                               makeInterfaceFont(12.5, QFont::Medium), Theme::textPrimary(), row);
        name->setObjectName(QStringLiteral("projectName"));
        // Lets the layout squeeze a long name instead of widening the row beyond the panel.
        name->setMinimumWidth(1);
        texts->addWidget(name);
        auto* format = makeLabel(QString::fromStdString(summary.formatName), Theme::caption(),
                                 Theme::textSecondary(), row);
        texts->addWidget(format);
        line->addLayout(texts, 1);
        auto* more = new IconButton("ellipsis.circle", QStringLiteral("More"), {}, row);
        // The handler keeps its own copy of the id, because summary refers into shown_, which a
        // later followStore replaces.
        const Uuid id = summary.id;
        connect(more, &QAbstractButton::clicked, this, [this, more, id] {
            // popup returns at once, so the menu must outlive this handler. Its parent is the
            // panel, and without delete-on-close a menu would pile up there with each click.
            QMenu* menu = buildMenu(id, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        });
        line->addWidget(more);
        // The intro holds index 0 and the stretch comes last, so three rows take 1, 2 and 3 and
        // push the stretch to 4.
        list_->insertWidget(at++, row);
        rows_.push_back(row);
        thumbs_.push_back(thumb);
        row->show();
    }
}

// The actions hold the id by value and use the panel as context: they work even if the row is
// rebuilt while the menu is open, and are disconnected when the panel goes.
QMenu* ProjectsPanel::buildMenu(const Uuid& projectID, QWidget* parent) {
    auto* menu = new ActionMenu(parent);
    menu->addAction(QStringLiteral("Import its page here"), this,
                    [this, projectID] { importPage(projectID); });
    menu->addAction(QStringLiteral("Open"), this, [this, projectID] { open(projectID); });
    return menu;
}

// The task gets a QPointer, which turns null if the editor is destroyed while the project is being
// read.
void ProjectsPanel::importPage(const Uuid& projectID) {
    if (editorGone_) return;
    // Nothing is shown when the file is gone, does not decode or has no pages.
    startTask(importPageOfProject(QPointer<ProjectEditor>(&editor_), projectID));
}

void ProjectsPanel::open(const Uuid& projectID) {
    // This panel goes with its editor: the call is made from the event loop.
    QPointer<AppModel> app(&app_);
    // The queued call captures the app pointer and the id but not this, so it still runs if the
    // panel is destroyed first.
    QMetaObject::invokeMethod(
        &app_, [app, projectID] { if (app) app->openProject(projectID); }, Qt::QueuedConnection);
}

}  // namespace pelmora
