#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QGuiApplication>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QSignalSpy>
#include <QWidget>

#include "platform/ScratchFolder.h"
#include "platform/ui/LinkHandoff.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiEvents.h"
#include "support/ui/UiProbes.h"

namespace pelmora {
namespace {

using testing::colourAt;

TEST(Symbols, EveryNameHasAGlyphOfTheInstalledSymbolFont) {
    const QRawFont font = QRawFont::fromFont(makeSymbolFont(24));
    ASSERT_EQ(font.familyName(), "Material Icons");
    for (const auto& [name, glyph] : symbolRegistry())
        EXPECT_TRUE(font.supportsCharacter(glyph)) << name;
    EXPECT_EQ(findSymbolGlyph("sparkles"), char32_t(0xe65f));
    EXPECT_FALSE(findSymbolGlyph("no.such.symbol"));

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        drawSymbol(p, "checkmark.circle.fill", QRectF(4, 4, 32, 32), QColor(0, 255, 0));
        drawSymbol(p, "no.such.symbol", QRectF(4, 4, 32, 32), QColor(255, 0, 0));
    }
    EXPECT_GT(testing::countNear(image, QColor(0, 255, 0), 3), 200);
    EXPECT_EQ(testing::countNear(image, QColor(255, 0, 0), 100), 0);
}

TEST(Squircle, CornersAreContinuousAndRadiusZeroIsSquare) {
    const QRectF box(0, 0, 100, 60);
    EXPECT_EQ(makeSquircle(box, 0).boundingRect(), box);
    EXPECT_TRUE(makeSquircle(box, 0).contains(QPointF(0.2, 0.2)));

    const QPainterPath round = makeSquircle(box, 10);
    EXPECT_EQ(round.boundingRect(), box);
    EXPECT_FALSE(round.contains(QPointF(1, 1)));
    EXPECT_TRUE(round.contains(QPointF(50, 0.5)));
    // Continuous corners leave the straight side earlier than a circle of the same radius
    // (1.53 r from the corner instead of r) and bend in more gently: 7 from the corner the
    // circle lies 0.46 in, the continuous corner 0.6.
    EXPECT_FALSE(round.contains(QPointF(7, 0.52)));
    EXPECT_TRUE(round.contains(QPointF(12, 0.3)));
    EXPECT_TRUE(round.contains(QPointF(3.5, 3.5)));
    // Too large a radius for continuous corners: circular ones, at most half the side.
    EXPECT_EQ(makeSquircle(box, 500).boundingRect(), box);
    EXPECT_TRUE(makeSquircle(box, 500).contains(QPointF(50, 30)));
    EXPECT_FALSE(makeCapsule(box).contains(QPointF(2, 2)));
}

// A view that records the mouse events it gets and the modifiers the application saw then.
class EventRecorder : public QWidget {
public:
    struct Seen {
        QEvent::Type type;
        QPointF at;
        Qt::KeyboardModifiers modifiers;
        Qt::KeyboardModifiers applicationModifiers;
        Qt::MouseButtons buttons;
    };
    std::vector<Seen> seen;

protected:
    void record(QMouseEvent* e) {
        seen.push_back({e->type(), e->position(), e->modifiers(),
                        QGuiApplication::keyboardModifiers(), e->buttons()});
    }
    void mousePressEvent(QMouseEvent* e) override { record(e); }
    void mouseMoveEvent(QMouseEvent* e) override { record(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { record(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { record(e); }
};

TEST(UiEvents, DragsCarryTheirModifiersThroughTheWindow) {
    QWidget window;
    auto* target = new EventRecorder;
    target->setParent(&window);
    target->setGeometry(50, 40, 200, 100);
    window.resize(300, 200);
    window.show();

    testing::drag(target, {10, 10}, {110, 60}, Qt::ShiftModifier | Qt::ControlModifier, 4);
    const auto& seen = target->seen;
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen.front().type, QEvent::MouseButtonPress);
    EXPECT_EQ(seen.front().at, QPointF(10, 10));
    EXPECT_EQ(seen.back().type, QEvent::MouseButtonRelease);
    EXPECT_EQ(seen.back().at, QPointF(110, 60));
    for (const auto& e : seen) {
        EXPECT_EQ(e.modifiers, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(e.applicationModifiers, Qt::ShiftModifier | Qt::ControlModifier);
    }
    // The moves between press and release hold the button: the drag is grabbed by the view.
    EXPECT_EQ(seen[2].type, QEvent::MouseMove);
    EXPECT_EQ(seen[2].buttons, Qt::LeftButton);

    target->seen.clear();
    testing::doubleClick(target, {20, 20});
    const bool hasDouble = std::any_of(target->seen.begin(), target->seen.end(), [](auto& e) {
        return e.type == QEvent::MouseButtonDblClick;
    });
    EXPECT_TRUE(hasDouble);
    target->seen.clear();
    testing::click(target, {20, 20});
    testing::click(target, {20, 20});
    EXPECT_TRUE(std::none_of(target->seen.begin(), target->seen.end(), [](auto& e) {
        return e.type == QEvent::MouseButtonDblClick;
    }));
}

TEST(LinkHandoff, ASecondProcessHandsItsLinkToTheFirst) {
    testing::ScratchFolder scratch;
    const QString path = QString::fromStdString((scratch / "links.sock").string());
    EXPECT_EQ(LinkHandoff::forward(path, {"pelmora://auth?token=a"}, 500),
              LinkHandoff::Handoff::noListener);

    LinkReceiver receiver(path);
    ASSERT_TRUE(receiver.listen());
    // One process per socket: a second receiver does not take it over.
    LinkReceiver second(path);
    EXPECT_FALSE(second.listen());

    QStringList received;
    QObject::connect(&receiver, &LinkReceiver::linkReceived,
                     [&](const QString& link) { received << link; });
    // The sending side waits for the answer, so the receiver must run meanwhile: send from a
    // thread.
    LinkHandoff::Handoff outcome{};
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        outcome = LinkHandoff::forward(path, {"pelmora://auth?token=a", "pelmora://youtube"});
        sent = true;
    });
    EXPECT_TRUE(testing::runEventsUntil([&] { return sent.load(); }));
    sender.join();
    EXPECT_EQ(outcome, LinkHandoff::Handoff::delivered);
    EXPECT_EQ(received, QStringList({"pelmora://auth?token=a", "pelmora://youtube"}));

    // A line past 8 KiB is refused and nothing is received.
    sent = false;
    std::thread longSender([&] {
        outcome = LinkHandoff::forward(path, {QString(LinkReceiver::maxLineBytes + 1, 'x')});
        sent = true;
    });
    EXPECT_TRUE(testing::runEventsUntil([&] { return sent.load(); }));
    longSender.join();
    EXPECT_EQ(outcome, LinkHandoff::Handoff::refused);
    EXPECT_EQ(received.size(), 2);
}

TEST(LinkHandoff, ALeftOverSocketFileIsReplaced) {
    testing::ScratchFolder scratch;
    const QString path = QString::fromStdString((scratch / "stale.sock").string());
    {
        LinkReceiver gone(path);
        ASSERT_TRUE(gone.listen());
    }
    // A crashed process leaves its socket file behind.
    scratch.write("stale.sock", "");
    LinkReceiver receiver(path);
    EXPECT_TRUE(receiver.listen());
    EXPECT_TRUE(LinkHandoff::socketPathFor("/a/Pelmora") != LinkHandoff::socketPathFor("/b/Pelmora"));
    EXPECT_TRUE(LinkHandoff::socketPathFor("/a/Pelmora").endsWith(".sock"));
}

}  // namespace
}  // namespace pelmora
