// The AI pane on the throwaway keyring: pickers priced by the generation route of the moment,
// the key fields writing the keyring, the budget row, and amounts whatever the locale.

#include <gtest/gtest.h>

#include <locale>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QWheelEvent>

#include <fmt/format.h>

#include "cloud/GenerationCenter.h"
#include "state/AppSettings.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/SpeechModelCard.h"

namespace pelmora {
namespace {

// Adds short ways to the AI pane and to the settings behind it, so tests can change either side
// and look at the other.
class AIPaneTest : public testing::SettingsTest {
protected:
    AISettings& pane() {
        SettingsView& view = window();
        // The tab has to be chosen and the events run before the pane is looked up.
        view.setTab("ai");
        settle();
        return paneOf<AISettings>(view);
    }
    AppSettings& settings() { return app->getSettings(); }
};

// Typing alone must store a key, with no Return or change of focus, so one character is enough to
// see it happen.
TEST_F(AIPaneTest, OneKeyCharacterStoresTheKeyAndShowsTheBudgetRow) {
    AISettings& shown = pane();
    EXPECT_EQ(shown.falField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(shown.anthropicField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(shown.budgetRow()->isVisibleTo(&shown));

    QTest::keyClicks(shown.falField(), "k");
    settle();
    // Read from the keyring itself, not from the settings, to show that the key really got there.
    EXPECT_EQ(readKeychainItem(KeychainKey::fal), "k");
    EXPECT_TRUE(shown.budgetRow()->isVisibleTo(&shown));
    QTest::keyClicks(shown.anthropicField(), "sk-1");
    EXPECT_EQ(readKeychainItem(KeychainKey::anthropic), "sk-1");

    // Emptied, the item goes and the row with it.
    shown.falField()->selectAll();
    QTest::keyClick(shown.falField(), Qt::Key_Backspace);
    settle();
    // Nothing is left in the keyring, which is not the same as an item holding an empty text.
    EXPECT_EQ(readKeychainItem(KeychainKey::fal), std::nullopt);
    EXPECT_FALSE(shown.budgetRow()->isVisibleTo(&shown));
}

// The same model is read three times: without a key in credits, with a key in dollars, and in
// credits again once the key is gone.
TEST_F(AIPaneTest, PriceLabelsSwitchBetweenCreditsAndDollarsWithTheKey) {
    AISettings& shown = pane();
    const AIModel& image = AIModel::images().front();
    const AIModel& video = AIModel::videos().front();
    ASSERT_EQ(shown.imagePicker()->count(), static_cast<int>(AIModel::images().size()));
    ASSERT_EQ(shown.videoPicker()->count(), static_cast<int>(AIModel::videos().size()));
    // Builds the expected wording, with the singular for exactly one credit.
    const auto credits = [](double usd) {
        const std::int64_t n = AIModel::credits(usd);
        return std::to_string(n) + (n == 1 ? " credit" : " credits");
    };
    EXPECT_EQ(shown.imagePicker()->itemText(0).toStdString(),
              image.name + " · " + credits(image.usd));
    // An image model shows its plain price, while a video model goes through typicalPrice, since
    // its cost depends on the length.
    EXPECT_EQ(shown.videoPicker()->itemText(0).toStdString(),
              video.name + " · " + credits(AISettings::typicalPrice(video)));

    QTest::keyClicks(shown.falField(), "key");
    settle();
    EXPECT_EQ(shown.imagePicker()->itemText(0).toStdString(),
              image.name + " · " + fmt::format("≈ {:.2f} $", image.usd));
    // clear() sends textChanged but not textEdited, so the key is also taken out through the
    // settings, without counting on the field to do it.
    shown.falField()->clear();
    settings().setFalKey("");
    settle();
    EXPECT_EQ(shown.imagePicker()->itemText(0).toStdString(),
              image.name + " · " + credits(image.usd));
}

TEST_F(AIPaneTest, TypicalPricesOfEachKindOfModel) {
    struct Case {
        AIKind kind;
        double usd;
        std::vector<int> durations;
        double price;
    };
    // Image, music and sfx cost their plain price. Voice is divided by a thousand: 0.3 gives
    // 0.0003. Video is multiplied by the first listed duration, so {8, 5} at 0.1 gives 0.8. With
    // no durations it counts 5 (0.5), and a first duration of 0 counts as 1 (0.1).
    const Case cases[] = {
        {AIKind::image, 0.04, {}, 0.04},        {AIKind::music, 0.1, {}, 0.1},
        {AIKind::sfx, 0.02, {}, 0.02},          {AIKind::voice, 0.3, {}, 0.0003},
        {AIKind::video, 0.1, {}, 0.5},          {AIKind::video, 0.1, {8, 5}, 0.8},
        {AIKind::video, 0.1, {0, 5}, 0.1},
    };
    for (const Case& c : cases) {
        // Only three fields are filled in, so the price can depend on nothing else about the
        // model.
        AIModel model;
        model.kind = c.kind;
        model.usd = c.usd;
        model.durations = c.durations;
        EXPECT_DOUBLE_EQ(AISettings::typicalPrice(model), c.price);
    }
}

TEST_F(AIPaneTest, PickersAndToggleWriteTheSettings) {
    AISettings& shown = pane();
    EXPECT_EQ(shown.agentPicker()->count(), 2);
    EXPECT_EQ(shown.agentPicker()->itemText(0), "Claude Opus 5 (recommended)");
    EXPECT_EQ(shown.agentPicker()->itemData(1).toString(), "claude-sonnet-5");
    // The signal of a user's choice is sent directly. It does not move the picker itself, so the
    // setting must come from the index it carries.
    shown.agentPicker()->activated(1);
    EXPECT_EQ(settings().agentModel(), "claude-sonnet-5");
    const std::string lastVideo = AIModel::videos().back().id;
    shown.videoPicker()->activated(shown.videoPicker()->count() - 1);
    EXPECT_EQ(settings().videoModel(), lastVideo);
    // Now the other way round: a change made in the settings moves the picker.
    settings().setImageModel(AIModel::images()[1].id);
    EXPECT_EQ(shown.imagePicker()->currentIndex(), 1);
    // Read first, so the check holds whichever way the toggle starts out.
    const bool sharing = settings().shareToCommunity();
    shown.shareToggle()->click();
    EXPECT_EQ(settings().shareToCommunity(), !sharing);
}

// The pane in the fixed-size window: nothing reaches past the right edge of the page (the
// horizontal scroll bar is off, so a wider card loses its buttons), and the wheel over a menu
// it hasn't focused scrolls the page instead of changing the menu's choice.
TEST_F(AIPaneTest, EveryCardFitsTheWindowAndTheWheelScrollsPastItsMenus) {
    SettingsView& view = window();
    view.setTab("ai");
    settle();
    auto* scroll = view.findChild<QScrollArea*>("settingsScroll");
    ASSERT_TRUE(scroll);
    QWidget* page = scroll->viewport();
    EXPECT_LE(scroll->widget()->width(), page->width());
    for (QWidget* control : view.pane()->findChildren<QWidget*>()) {
        // Controls that would stay hidden, or that have no width, have no meaningful place on the
        // page.
        if (!control->isVisibleTo(view.pane()) || control->width() == 0) continue;
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control) &&
            !qobject_cast<QLabel*>(control))
            continue;
        // Positions are translated to the visible part of the page, so controls nested in
        // different cards are measured against the same edge.
        const QRect box(control->mapTo(page, QPoint(0, 0)), control->size());
        // right() is left + width - 1: a control at 500 that is 100 wide ends at 599, inside a
        // page of 600.
        EXPECT_LE(box.right(), page->width()) << control->objectName().toStdString() << " "
                                              << control->metaObject()->className();
    }

    // Unfocused, the menu leaves the wheel to the page (an ignored wheel event goes on to the
    // scroll area); once clicked or tabbed to, the wheel steps its choice.
    QComboBox* picker = paneOf<AISettings>(view).speechModelCard()->modelPicker();
    const int chosen = picker->currentIndex();
    // Turns the wheel one notch down over the middle of the picker and returns whether the picker
    // kept the event.
    const auto turnWheel = [&] {
        const QPointF at(picker->width() / 2.0, picker->height() / 2.0);
        QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &wheel);
        return wheel.isAccepted();
    };
    EXPECT_FALSE(turnWheel());
    settle();
    EXPECT_EQ(picker->currentIndex(), chosen);
    // The setting is checked too, as a choice could change there without the picker showing it.
    EXPECT_EQ(settings().speechModel(), picker->itemData(chosen).toString().toStdString());
    picker->setFocus();
    settle();
    EXPECT_TRUE(turnWheel());
    // One notch down moves to the next entry, so the starting choice must not be the last in the
    // list.
    EXPECT_EQ(picker->currentIndex(), chosen + 1);
}

// Both the C++ and the Qt locale are switched to a decimal comma, and the amounts must still come
// out with a point.
TEST_F(AIPaneTest, AmountsAndTheBudgetStepperWhateverTheLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete. global() returns the old locale, kept for the end.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new Comma));
    // A default-built QLocale is the current default, so it has to be taken before the next line
    // replaces it.
    const QLocale previousQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // With a key set the prices are in dollars, which gives the picker an amount with decimals to
    // check.
    settings().setFalKey("key");
    settings().setSpentUSD(12.3);
    settings().setMonthlyBudgetUSD(497.5);
    AISettings& shown = pane();
    EXPECT_EQ(shown.spentLabel()->text(), "Spent this month: $12.30");
    // The budget is shown in whole dollars: 497.5 reads as 498.
    EXPECT_EQ(shown.budgetLabel()->text(), "Alert at $498");
    EXPECT_EQ(AISettings::spentText(0.5), "Spent this month: $0.50");
    EXPECT_NE(shown.imagePicker()->itemText(0).indexOf("."), -1);
    // Up stops at 500, down at 5, a step at a time.
    shown.budgetUp()->click();
    // From 497.5 the click lands on exactly 500, the top of the range, and the button then
    // switches off.
    EXPECT_EQ(settings().monthlyBudgetUSD(), 500);
    EXPECT_FALSE(shown.budgetUp()->isEnabled());
    settings().setMonthlyBudgetUSD(10);
    shown.budgetDown()->click();
    EXPECT_EQ(settings().monthlyBudgetUSD(), 5);
    shown.budgetDown()->click();
    // A second click at the bottom leaves the value where it is.
    EXPECT_EQ(settings().monthlyBudgetUSD(), 5);
    EXPECT_EQ(shown.budgetLabel()->text(), "Alert at $5");

    // Both locales belong to the whole process, so later tests would inherit the comma. The checks
    // above are all EXPECT, which carry on after a failure; an ASSERT would return before these
    // lines.
    QLocale::setDefault(previousQt);
    std::locale::global(previous);
}

}  // namespace
}  // namespace pelmora
