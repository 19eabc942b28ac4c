/*
 * Turns the editor's applied and undone steps into one column of clickable rows, matched to the
 * history by position. A settled change of the revision field runs refresh, which reads the
 * history, adds or drops rows at the end until the count fits, and rewrites what each row shows. A
 * click changes no row itself: it only asks the editor to undo or redo, and the rows follow
 * through the same signal.
 */
#include "ui/design/HistoryPanel.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

struct IconGroup {
    std::vector<std::string_view> keywords;
    std::string_view icon;
};

// Order decides, because iconName takes the first group with a match: "Delete group" gets the
// folder, since "group" stands before "delete", and "Resize canvas" gets the arrows, not the crop
// symbol. Keywords must be lower case and match inside words too, so "Ungroup" also counts as
// "group".
const std::vector<IconGroup>& iconGroups() {
    static const std::vector<IconGroup> groups = {
        {{"brush", "paint", "retouch", "liquify", "dodge"}, "paintbrush.pointed"},
        {{"mask"}, "theatermask.and.paintbrush"},
        {{"group"}, "folder"},
        {{"move", "resize", "rotate", "distort", "perspective"}, "arrow.up.and.down.and.arrow.left.and.right"},
        {{"filter", "blur"}, "camera.filters"},
        {{"text"}, "textformat"},
        {{"delete"}, "trash"},
        {{"canvas", "image size", "trim"}, "crop"},
    };
    return groups;
}

}  // namespace

// --- HistoryRow ----------------------------------------------------------------------------

HistoryRow::HistoryRow(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("historyRow");
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void HistoryRow::setStep(std::string icon, const QString& title, bool current, bool faded) {
    // refresh calls this for every row at each revision, so a row whose content is the same skips
    // the repaint.
    if (icon == icon_ && title == text() && current == current_ && faded == faded_) return;
    icon_ = std::move(icon);
    setText(title);
    setAccessibleName(title);
    current_ = current;
    faded_ = faded;
    update();
}

QSize HistoryRow::sizeHint() const { return {200, rowHeight}; }

bool HistoryRow::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void HistoryRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(faded_ ? 0.45 : 1.0);
    const QRectF box(0, 0, width(), rowHeight);
    if (current_) p.fillPath(makeSquircle(box, 6), withAlpha(Theme::accent(), 0.25));
    // The 11-pixel symbol is centred in a 16-pixel slot after the 8-pixel margin, hence the 2.5.
    drawSymbol(p, icon_, QRectF(8 + 2.5, (rowHeight - 11) / 2.0, 11, 11), Theme::textSecondary());
    // The title starts at 32 (margin, icon slot, gap) and leaves 8 at the right, so a row 200 wide
    // gives it 160. The lower bound of 0 keeps the width from going negative in a very narrow row.
    const QRectF titleBox(8 + 16 + 8, 0, std::max(0.0, width() - 8 - 16 - 8 - 8.0), rowHeight);
    const QFontMetricsF metrics(Theme::body());
    p.setFont(Theme::body());
    p.setPen(Theme::textPrimary());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(text(), Qt::ElideRight, titleBox.width()));
}

// --- HistoryPanel --------------------------------------------------------------------------

std::string_view HistoryPanel::iconName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const IconGroup& group : iconGroups())
        for (std::string_view keyword : group.keywords)
            if (lower.find(keyword) != std::string::npos) return group.icon;
    return "circle.dashed";
}

std::string HistoryPanel::footerText(long long steps) {
    return std::to_string(steps) +
           " steps · Ctrl+Z goes back one, Shift+Ctrl+Z forward. A new change drops the faded steps.";
}

HistoryPanel::HistoryPanel(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(&editor) {
    setObjectName("historyPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new SectionTitle("History", std::nullopt, this));
    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(2);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(rowsColumn_);
    column->addSpacing(8);
    footer_ = new QLabel(this);
    footer_->setObjectName("historyFooter");
    footer_->setFont(Theme::caption());
    QPalette palette = footer_->palette();
    palette.setColor(QPalette::WindowText, Theme::textTertiary());
    footer_->setPalette(palette);
    footer_->setWordWrap(true);
    column->addWidget(footer_);
    connect(&editor, &ProjectEditor::settled, this, [this](EditorField field) {
        if (!editorGone_ && field == EditorField::revision) refresh();
    });
    // destroyed is emitted from QObject's destructor, when the ProjectEditor part is already gone.
    // From then on the flag makes refresh and clicked return at once.
    connect(&editor, &QObject::destroyed, this, [this] { editorGone_ = true; });
    refresh();
}

std::vector<HistoryRow*> HistoryPanel::rows() const { return rows_; }

void HistoryPanel::refresh() {
    if (!editor_ || editorGone_) return;
    const EditorHistory history = editor_->getHistory();
    const std::size_t count = 1 + history.applied.size() + history.undone.size();
    while (rows_.size() < count) {
        auto* row = new HistoryRow(this);
        // Captured by value and valid for the row's whole life, because rows are only added and
        // removed at the end.
        const int position = static_cast<int>(rows_.size());
        connect(row, &QAbstractButton::clicked, this, [this, position] { clicked(position); });
        rowsColumn_->addWidget(row);
        rows_.push_back(row);
    }
    while (rows_.size() > count) {
        HistoryRow* row = rows_.back();
        rows_.pop_back();
        row->hide();
        // Deferred deletion keeps the widget alive until control is back in the event loop, so a
        // refresh reached from a row's own click cannot destroy the button that is still emitting.
        row->deleteLater();
    }
    applied_ = history.applied.size();
    // This row always exists, as count is at least 1; it is the current one when nothing is
    // applied.
    rows_[0]->setStep("doc", "Open", history.applied.empty(), false);
    for (std::size_t i = 0; i < history.applied.size(); ++i) {
        const std::string& name = history.applied[i];
        rows_[1 + i]->setStep(std::string(iconName(name)), QString::fromStdString(name),
                              i + 1 == history.applied.size(), false);
    }
    for (std::size_t j = 0; j < history.undone.size(); ++j) {
        const std::string& name = history.undone[j];
        // With 3 applied and 2 undone steps, "Open" is row 0, the applied steps are rows 1 to 3
        // and the undone ones rows 4 and 5.
        rows_[1 + applied_ + j]->setStep(std::string(iconName(name)), QString::fromStdString(name), false, true);
    }
    footer_->setText(QString::fromStdString(footerText(static_cast<long long>(applied_))));
}

void HistoryPanel::clicked(int position) {
    if (!editor_ || editorGone_ || !editor_->isAlive()) return;
    // The count from the last refresh, so it matches the rows on screen. With 3 applied steps, row
    // 2 asks for undoToEntry(1), "Open" for undoToEntry(-1), and row 5 for redoThroughEntry(1),
    // counted from the first undone step.
    const int applied = static_cast<int>(applied_);
    if (position <= applied) {
        // "Open" undoes every step; step i keeps i + 1 entries.
        editor_->undoToEntry(position - 1);
    } else {
        editor_->redoThroughEntry(position - 1 - applied);
    }
}

}  // namespace pelmora
