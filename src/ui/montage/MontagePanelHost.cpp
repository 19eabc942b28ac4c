/*
 * Shows one panel at a time, chosen by the editor's montagePanel field. Makers are installed in a
 * registry shared by all hosts; follow() reads the stored case, settles on one to show, removes
 * the old panel and builds the new one, either inside the scroll area or in the outside_ box that
 * takes its place. Install makers before a host is created: installing one later doesn't refresh a
 * host by itself.
 */
#include "ui/montage/MontagePanelHost.h"

#include <map>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"

namespace pelmora {

namespace MontagePanels {

namespace {

// The map is created on first use, so installing doesn't depend on the order in which globals are
// initialised.
std::map<MontagePanel, Entry>& installedPanels() {
    static std::map<MontagePanel, Entry> panels;
    return panels;
}

}  // namespace

void install(MontagePanel panel, Entry entry) { installedPanels()[panel] = std::move(entry); }

void removeAll() { installedPanels().clear(); }

// An entry with an empty maker counts as missing, so callers may call make without testing it. The
// pointer refers into the map and dies with removeAll().
const Entry* find(MontagePanel panel) {
    const auto found = installedPanels().find(panel);
    return found == installedPanels().end() || !found->second.make ? nullptr : &found->second;
}

bool has(MontagePanel panel) { return find(panel) != nullptr; }

// Media is not checked itself, so find() can still give null for the result; follow() handles
// that.
MontagePanel shown(MontagePanel stored) { return has(stored) ? stored : MontagePanel::media; }

}  // namespace MontagePanels

namespace {

QString titleOf(MontagePanel panel) {
    const std::string_view title = getTitle(panel);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace

QVBoxLayout* MontagePanelHost::makeRows(QWidget* panel) {
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(rowSpacing);
    return rows;
}

MontagePanelHost::MontagePanelHost(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("montagePanelHost"));
    retireWithEditor(this, editor_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_ = makeLabel({}, makeInterfaceFont(15, QFont::DemiBold), Theme::textPrimary(), this);
    title_->setObjectName(QStringLiteral("montagePanelTitle"));
    title_->setContentsMargins(sideMargin, 14, sideMargin, 8);
    column->addWidget(title_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("montagePanelScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(scroll_, 1);

    outside_ = new QWidget(this);
    auto* outsideLayout = new QVBoxLayout(outside_);
    outsideLayout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    outsideLayout->setSpacing(0);
    column->addWidget(outside_, 1);
    outside_->hide();

    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::montagePanel) follow();
    });
    follow();
}

void MontagePanelHost::follow() {
    if (isRetired(this)) return;
    const MontagePanel stored = editor_.getMontagePanel();
    const MontagePanel shown = MontagePanels::shown(stored);
    if (shown != stored) {
        // A stored choice whose panel is not built shows media, and the dock follows.
        editor_.setMontagePanel(shown);
        // Once the editor holds the new value, the build is left to the follow() call that the
        // settled signal makes; this needs the constructor to connect before its first follow().
        // If the value did not change, building goes on here.
        if (editor_.getMontagePanel() != stored) return;
    }
    if (shown_ == shown && panel_) return;
    const MontagePanels::Entry* entry = MontagePanels::find(shown);
    if (panel_) {
        // The old panel may hold the pointer or an open menu: it goes once its events are done.
        panel_->hide();
        panel_->setParent(nullptr);
        panel_->deleteLater();
        panel_ = nullptr;
    }
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    shown_ = shown;
    title_->setText(titleOf(shown));
    // Reached when media has no maker either: the title stands over an empty scroll area, and
    // panel_ stays null so the next call tries again.
    if (!entry) {
        scroll_->show();
        outside_->hide();
        return;
    }
    if (entry->scrollsItself) {
        panel_ = entry->make(editor_, outside_);
        outside_->layout()->addWidget(panel_);
        scroll_->hide();
        outside_->show();
        return;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("montagePanelRows"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(sideMargin, 0, sideMargin, bottomMargin);
    rows->setSpacing(0);
    panel_ = entry->make(editor_, content);
    rows->addWidget(panel_);
    rows->addStretch(1);
    scroll_->setWidget(content);
    // setWidget() turns the background fill on, so it must be turned off after that call, not
    // before.
    content->setAutoFillBackground(false);
    scroll_->verticalScrollBar()->setValue(0);
    outside_->hide();
    scroll_->show();
}

}  // namespace pelmora
