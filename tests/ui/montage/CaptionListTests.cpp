// The captions panel's list on a real editor and player: which caption is current at its
// edges and where two overlap, numbers from the whole list under a search, case-folded search,
// following the playhead, going to a caption, committing typed text (also when the row goes
// away), merging and deleting, and the start time of a row.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "editor/ProjectEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/montage/CaptionsFixture.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

using testing::makeWordsCaption;

class CaptionListTest : public testing::CaptionsTest {
protected:
    CaptionList& list() {
        CaptionsPanel& shown = panel();
        EXPECT_TRUE(shown.list());
        return *shown.list();
    }
    void typeInto(CaptionRow* row, const QString& text) {
        row->field()->setFocus();
        settle();
        row->field()->selectAll();
        row->field()->insertPlainText(text);
        settle();
    }
    void pressReturn(CaptionRow* row) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(row->field(), &down);
        settle();
    }
};

TEST_F(CaptionListTest, TheCurrentCaptionFromAMillisecondBeforeItsStartToItsEnd) {
    // 0-2, 2-4, and an overlapping 3-5 (later in the list, so it wins where they overlap).
    const std::vector<Clip> captions{makeWordsCaption(0, 2, {"a"}), makeWordsCaption(2, 2, {"b"}),
                                     makeWordsCaption(3, 2, {"c"})};
    struct Case {
        double playhead;
        std::optional<std::size_t> current;
    };
    const Case cases[] = {
        {-0.0005, 0}, {-0.002, std::nullopt}, {0, 0},       {1.9995, 1}, {2, 1},
        {2.9995, 2},  {3.5, 2},                {4.9999, 2}, {5, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionList::findCurrent(captions, c.playhead), c.current) << c.playhead;
    EXPECT_EQ(CaptionList::findCurrent({}, 1), std::nullopt);
}

TEST_F(CaptionListTest, SearchFoldsCaseKeepsNumbersAndSaysWhenNothingMatches) {
    openCaptions({makeWordsCaption(0, 1, {"Hello", "there"}), makeWordsCaption(1, 1, {"summer", "days"}),
                  makeWordsCaption(2, 1, {"un", "été", "chaud"}), makeWordsCaption(3, 1, {"bye"})});
    CaptionList& shown = list();
    struct Case {
        QString query;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"", {1, 2, 3, 4}},   {"ÉTÉ", {3}},     {"hello", {1}}, {"E", {1, 2, 4}},
        {"r d", {2}},         {"zzz", {}},      {"", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        shown.setQuery(c.query);
        settle();
        std::vector<int> numbers;
        for (CaptionRow* row : shown.shownRows()) numbers.push_back(row->number());
        EXPECT_EQ(numbers, c.numbers) << c.query.toStdString();
        EXPECT_EQ(shown.emptyLabel()->isVisible(), c.numbers.empty());
        if (c.numbers.empty())
            EXPECT_EQ(shown.emptyLabel()->text().toStdString(), "No caption says “zzz”.");
    }
    // Typed into the field, as a person does.
    shown.searchField()->field()->setText("CHAUD");
    settle();
    ASSERT_EQ(shown.shownRows().size(), 1u);
    EXPECT_EQ(shown.shownRows().front()->number(), 3);
    EXPECT_EQ(CaptionList::filterCaptions(shown.captions(), "ÉTÉ"), std::vector<std::size_t>{2});
}

TEST_F(CaptionListTest, TheListFollowsThePlayheadOnlyWhilePlayingWithoutASearch) {
    std::vector<Clip> many;
    for (int i = 0; i < 60; ++i) many.push_back(makeWordsCaption(i, 1, {"word", std::to_string(i)}));
    ProjectEditor& opened = openCaptions(many);
    CaptionList& shown = list();
    EXPECT_EQ(shown.followCount(), 0);  // not when first shown
    struct Case {
        bool playing;
        QString query;
        double playhead;
        bool follows;
    };
    const Case cases[] = {
        {false, "", 30.5, false},  // paused seeking
        {true, "", 40.5, true},
        {true, "", 40.7, false},   // the same caption
        {true, "word", 45.5, false},
        {true, "", 59.99, true},
        {true, "", 70, false},     // no caption there
    };
    for (const Case& c : cases) {
        shown.setQuery(c.query);
        opened.setIsPlaying(c.playing);
        const int before = shown.followCount();
        opened.setPlayhead(c.playhead);
        settle();
        EXPECT_EQ(shown.followCount() - before, c.follows ? 1 : 0) << c.playhead;
    }
    opened.setIsPlaying(false);
    // Followed to the middle: the current row's centre sits mid-way down the list.
    opened.setIsPlaying(true);
    opened.setPlayhead(20.5);
    settle();
    CaptionRow* row = shown.rowOf(many[20].id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isCurrent());
    const int middle = row->y() + row->height() / 2 - shown.scrollArea()->verticalScrollBar()->value();
    EXPECT_NEAR(middle, shown.scrollArea()->viewport()->height() / 2, 2);
    opened.setIsPlaying(false);
}

TEST_F(CaptionListTest, GoingToCommittingMergingAndDeletingThroughTheRows) {
    ProjectEditor& opened = openCaptions(englishCaptions());
    const std::vector<Clip> captions = opened.listCaptionClips();
    CaptionList& shown = list();
    CaptionRow* second = shown.rowOf(captions[1].id);
    ASSERT_TRUE(second);

    // A click while playing: paused 0.02 s after the start, the caption alone selected.
    opened.setSelectedClips({captions[0].id, captions[2].id});
    opened.getPlayer().togglePlayback();
    settle();
    testing::click(second, QPointF(4, 4));
    settle();
    EXPECT_FALSE(opened.getIsPlaying());
    // 0.02 s after the start, on the frame the player snaps to.
    EXPECT_NEAR(opened.getPlayhead(), std::round(2.02 * 30) / 30, 1e-9);
    EXPECT_EQ(opened.getSelectedClips(), std::set<Uuid>{captions[1].id});
    EXPECT_TRUE(second->isSelected());
    EXPECT_TRUE(second->isCurrent());
    EXPECT_FALSE(shown.rowOf(captions[0].id)->isSelected());
    EXPECT_TRUE(opened.getHistory().applied.empty());

    // Commits: the same words trimmed make no entry; new words one "Edit caption"; spaces only
    // delete the caption.
    struct Case {
        QString typed;
        bool viaReturn;
        std::vector<std::string> applied;
    };
    const Case cases[] = {
        {"  and the children are playing \n", true, {}},
        {"and the kids play", true, {"Edit caption"}},
        {"and the kids play outside", false, {"Edit caption", "Edit caption"}},
        {"   ", true, {"Edit caption", "Edit caption", "Delete clip"}},
    };
    for (const Case& c : cases) {
        CaptionRow* row = shown.rowOf(captions[1].id);
        ASSERT_TRUE(row) << c.typed.toStdString();
        typeInto(row, c.typed);
        if (c.viaReturn) {
            pressReturn(row);
        } else {
            shown.searchField()->field()->setFocus();  // the field loses the focus
            settle();
        }
        EXPECT_EQ(opened.getHistory().applied, c.applied) << c.typed.toStdString();
    }
    EXPECT_FALSE(opened.getProject().timeline.findClip(captions[1].id));
    EXPECT_FALSE(shown.rowOf(captions[1].id));
    EXPECT_EQ(shown.rowOf(captions[2].id)->number(), 2);
    opened.undo();
    settle();
    EXPECT_EQ(CaptionRow::captionText(*opened.getProject().timeline.findClip(captions[1].id)),
              "and the kids play outside");
    EXPECT_EQ(shown.rowOf(captions[1].id)->field()->toPlainText().toStdString(),
              "and the kids play outside");

    // Merge with next: the last caption of its track changes nothing; the first takes the second.
    const std::size_t entries = opened.getHistory().applied.size();
    shown.rowOf(captions[2].id)->mergeWithNext();
    EXPECT_EQ(opened.getHistory().applied.size(), entries);
    shown.rowOf(captions[0].id)->mergeWithNext();
    settle();
    EXPECT_EQ(opened.getHistory().applied.back(), "Merge captions");
    EXPECT_EQ(shown.shownRows().size(), 2u);

    // Delete caption: only this one, not the clips selected before.
    const Uuid colour = opened.getProject().timeline.tracks[0].clips[0].id;
    opened.setSelectedClips({colour});
    shown.rowOf(captions[2].id)->deleteCaption();
    settle();
    EXPECT_EQ(opened.getHistory().applied.back(), "Delete clip");
    EXPECT_FALSE(opened.getProject().timeline.findClip(captions[2].id));
    EXPECT_TRUE(opened.getProject().timeline.findClip(colour));
    EXPECT_EQ(shown.shownRows().size(), 1u);
}

TEST_F(CaptionListTest, AFocusedRowKeepsItsTextAndCommitsItBeforeTheListGoes) {
    ProjectEditor& opened = openCaptions({makeWordsCaption(65.4, 2, {"late", "words"}),
                                          makeWordsCaption(68, 2, {"later", "still"})});
    const std::vector<Clip> captions = opened.listCaptionClips();
    CaptionList& shown = list();
    CaptionRow* row = shown.rowOf(captions[0].id);
    ASSERT_TRUE(row);
    // The start time shows on selected rows: 65.4 s reads 1:05.
    EXPECT_FALSE(row->timeLabel()->isVisible());
    typeInto(row, "typed words");
    EXPECT_TRUE(row->isSelected());
    EXPECT_TRUE(row->timeLabel()->isVisible());
    EXPECT_EQ(row->timeLabel()->text().toStdString(), "1:05");

    // The playhead moves and the project changes elsewhere: the typed text stays.
    for (double t : {66.0, 68.5, 10.0}) {
        opened.setPlayhead(t);
        settle();
    }
    opened.editProject("Elsewhere", [](Project& p) { p.timeline.fps = 25; });
    settle();
    EXPECT_EQ(row->field()->toPlainText().toStdString(), "typed words");
    EXPECT_TRUE(row->hasFieldFocus());

    // A caption job starts: the list gives way to the settings, and the row's text is kept.
    opened.setCaptionsBusy("Preparing…");
    settle();
    EXPECT_FALSE(panel().list());
    EXPECT_EQ(CaptionRow::captionText(*opened.getProject().timeline.findClip(captions[0].id)),
              "typed words");
    EXPECT_EQ(opened.getHistory().applied.back(), "Edit caption");
    opened.setCaptionsBusy(std::nullopt);
    settle();
}

}  // namespace
}  // namespace pelmora
