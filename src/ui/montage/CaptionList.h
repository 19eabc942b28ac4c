#pragma once
// The captions panel's list: a search field over one row per caption clip (numbered in the
// whole list), the caption under the playhead marked, and, while the montage plays with no
// search typed, the list scrolled to keep that caption's row in the middle.
//
// Rows are kept by clip id and updated in place: a new list of captions changes only the rows
// whose clip changed, a playhead tick restyles at most the row that stops being current and
// the one that becomes it, and a search keystroke shows or hides rows over texts folded once.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "model/Clip.h"
#include "model/Uuid.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class CaptionRow;
class PanelSearchField;
class ProjectEditor;

class CaptionList : public QWidget {
    Q_OBJECT

public:
    static constexpr int followMs = 250;

    CaptionList(ProjectEditor& editor, std::vector<Clip> captions, QWidget* parent = nullptr);
    ~CaptionList() override;

    // The caption under the playhead `p`: from the last to the first, the first whose
    // start ≤ p + 0.001 and p < its end; none when none is.
    static std::optional<std::size_t> findCurrent(const std::vector<Clip>& captions, double p);
    // The positions (from 0) of the captions whose text holds the query, case folded; every
    // position for an empty query.
    static std::vector<std::size_t> filterCaptions(const std::vector<Clip>& captions,
                                                   const std::string& query);
    // "No caption says “q”."
    static QString emptySearchText(const QString& query);

    // A new list of captions (sorted by start); rows of clips that stay are updated in place.
    void setCaptions(std::vector<Clip> captions);
    void setQuery(const QString& query);
    QString query() const;

    // The playhead moved: the current caption found again and its row (and the former one)
    // restyled; while playing with no search, a change of caption scrolls to its row.
    void followPlayhead();
    // The selection changed: the rows whose selection changed are restyled.
    void followSelection();
    // The row whose field has the focus commits its text now (before the list goes away).
    void commitFocused();

    const std::vector<Clip>& captions() const { return captions_; }
    std::optional<Uuid> currentID() const { return currentID_; }
    CaptionRow* rowOf(const Uuid& clipID) const;
    // The rows shown now, in list order.
    std::vector<CaptionRow*> shownRows() const;
    PanelSearchField* searchField() const { return search_; }
    QLabel* emptyLabel() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // How many times the list scrolled to follow the playhead.
    int followCount() const { return follows_; }

private:
    struct Entry {
        CaptionRow* row = nullptr;
        std::u16string folded;
    };

    void applyFilter();
    void scrollToRow(CaptionRow* row);

    ProjectEditor& editor_;
    std::vector<Clip> captions_;
    std::map<Uuid, Entry> rows_;
    std::set<Uuid> selected_;
    std::optional<Uuid> currentID_;
    std::u16string foldedQuery_;
    int follows_ = 0;
    PanelSearchField* search_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* stack_;
    QLabel* empty_;
};

}  // namespace pelmora
