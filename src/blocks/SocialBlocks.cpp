// The social blocks: the follow card with its pressed button, the notification banner and the
// comment card whose text types itself out.

#include <algorithm>
#include <cmath>
#include <memory>

#include <QString>
#include <QTextBoundaryFinder>

#include "blocks/BlockMaker.h"
#include "blocks/StrapMotion.h"
#include "model/UnicodeText.h"

namespace pelmora::Blocks {

using namespace strap;

namespace {

constexpr RGBA kTitleInk{15.0 / 255, 17.0 / 255, 21.0 / 255, 1};
constexpr RGBA kGreyInk{107.0 / 255, 114.0 / 255, 128.0 / 255, 1};

// The point `p` in unit coordinates of a frame (its size floored at 1).
Point unitPoint(const Point& p, const Rect& frame) {
    // The floor keeps an empty frame from dividing by zero. The result may lie outside 0 to 1 when
    // the point is outside the frame; for a frame from 100 to 150, x = 125 gives 0.5.
    return {(p.x - frame.minX()) / std::max(frame.width(), 1.0),
            (p.y - frame.minY()) / std::max(frame.height(), 1.0)};
}

// A text with a body font that falls back to the heading font, then to the kind's default.
std::string bodyFontOf(const BlockContent& block) {
    return block.bodyFont.value_or(block.headingFont.value_or("Avenir Next"));
}

// The user-perceived characters of a text, as byte offsets of their ends.
std::vector<std::size_t> characterEnds(const std::string& text) {
    const QString q = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    std::vector<std::size_t> ends;
    std::size_t bytes = 0;
    qsizetype previous = 0;
    // The finder starts at 0, so the first boundary it returns is the end of the first character.
    // It returns -1 after the last one, and an empty text yields no ends.
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        // The finder counts UTF-16 units while the ends are needed in UTF-8 bytes, so each slice
        // is converted and its bytes are added up: "é!" with a one-piece é gives 2 and 3.
        bytes += std::size_t(q.mid(previous, at - previous).toUtf8().size());
        ends.push_back(bytes);
        previous = at;
    }
    return ends;
}

}  // namespace

// The block's own width is used as it is, while the kind's width is multiplied by the unit: with
// no width, a unit of 2 and a kind width of 760, the card is 1520 wide.
double Maker::widthOr(double kindWidth) const {
    // A stored block may carry no width: the card then takes its kind's width, not none.
    return block.maxWidth > 0 ? block.maxWidth : kindWidth * block.unit;
}

// The card grows with its content: M only limits the two texts, and the total width comes from
// texts and button. The parts enter together; later the button is pressed and a second button with
// its own label takes over.
Scene Maker::makeFollow() const {
    const double u = block.unit, M = block.maxWidth;
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const RGBA color = accent();
    const Curve linear = Curve::linear();

    TextPart name = makeText("Name", text(BlockField::name),
                             {heading, FontWeight::bold, 34 * u, kTitleInk, TextAlign::leading, 0,
                              1.12, false},
                             0.5 * M, 138 * u, 0);
    TextPart handle = makeText("Handle", text(BlockField::handle),
                               {bodyFontOf(block), FontWeight::regular, 23 * u, kMutedInk,
                                TextAlign::leading, 0, 1.12, false},
                               0.5 * M, 138 * u, 0);
    const bool hasHandle =
        !trimWhitespaceAndNewlines(block.getText(BlockField::handle)).empty();
    // The handle is drawn 2 units up towards the name, and the pair is centered in the card's 136.
    // With u = 1 and heights of 38 and 26, the pair is 62 high, the name starts at 37 and the
    // handle ends at 99.
    const double pair = name.height + (hasHandle ? handle.height - 2 * u : 0);
    const double ny = (136 * u - pair) / 2;
    name.layer.frame.origin.y = ny;
    handle.layer.frame.origin.y = name.layer.frame.maxY() - 2 * u;
    const double T = hasHandle ? std::max(name.ink(), handle.ink()) : name.ink();

    TextPart label = makeText("Label", text(BlockField::button),
                              {heading, FontWeight::bold, 24 * u, inkColor(color),
                               TextAlign::center, 0, 1.12, false},
                              0, 0, 0);
    TextPart done = makeText("Label once pressed", "✓ " + block.getText(BlockField::done),
                             {heading, FontWeight::bold, 24 * u, kWhite, TextAlign::center, 0,
                              1.12, false},
                             0, 0, 0);
    // The button is wide enough for either label with 32 units at each side, so its size holds
    // when the label changes; 220 is the least width.
    const double bw = std::max(220 * u, std::max(label.ink(), done.ink()) + 64 * u);
    // From here the widths add up from left to right: with u = 1, texts 200 wide and the smallest
    // button, bx is 374 and the card 626 wide.
    const double bx = 138 * u + T + 36 * u;
    const double W = bx + bw + 32 * u;
    const Rect B{{bx, 34 * u}, {bw, 68 * u}};
    // Both labels take the button's full width and are centered in its height, so with centered
    // text they lie on the same spot.
    for (TextPart* t : {&label, &done})
        t->layer.frame = Rect{{bx, B.midY() - t->height / 2}, {bw, t->height}};

    Layer pill = makeShapeLayer("Pill", kWhite, Rect{{0, 0}, {W, 136 * u}}, 68 * u);
    setShadow(pill, RGBA{0, 0, 0, 0.24}, 46 * u, 16 * u);
    const Layer button = makeShapeLayer("Button", color, B, 34 * u);
    const Layer pressed =
        makeShapeLayer("Button once pressed", RGBA{47.0 / 255, 47.0 / 255, 47.0 / 255, 1}, B, 34 * u);

    // Every part carries this same tween, which is what makes the card rise as one piece from 300
    // units below.
    const Tween Y = tween(Property::y, 300 * u, 0, 0.1, 0.5, settle());
    const Tween fade = tween(Property::opacity, 0, 1, 0.1, 0.3, fadeIn());
    // The button shrinks from 1.0 to 1.15 and springs back until 1.6. The change to the pressed
    // look starts at 1.15, when the button is smallest.
    const std::vector<Tween> press = {tween(Property::scale, 1, 0.92, 1.0, 0.15, fadeIn()),
                                      tween(Property::scale, 0.92, 1, 1.15, 0.45, Curve::spring(0.5))};
    const Tween appear = tween(Property::opacity, 0, 1, 1.15, 0.1, linear);
    // This list brings its own fade-in, so the label is made without the common fade; with both,
    // it would have two tweens on opacity for the same span.
    const std::vector<Tween> vanish = {tween(Property::opacity, 0, 1, 0.1, 0.3, fadeIn()),
                                       tween(Property::opacity, 1, 0, 1.15, 0.08, linear)};
    // The fade starts 0.08 late and ends together with the fall at 0.28, inside the exit time of
    // 0.3.
    const std::vector<Leave> sink = {leave(Property::y, 300 * u, 0, 0.28, bezier(0.5, 0, 0.75, 0)),
                                     leave(Property::opacity, 0, 0.08, 0.2, easeIn())};
    const auto made = [&](const Layer& layer, std::vector<Tween> enter, Point origin = {0.5, 0.5}) {
        Part p = part(layer, origin);
        p.enter = std::move(enter);
        p.leave = sink;
        return p;
    };
    // The entrance is taken by value, so each call extends its own list. The press must be the
    // same on the button, the pressed button and both labels, or they would drift apart while
    // scaling.
    const auto withPress = [&](std::vector<Tween> enter, const std::vector<Tween>& more) {
        enter.insert(enter.end(), press.begin(), press.end());
        enter.insert(enter.end(), more.begin(), more.end());
        return enter;
    };

    Scene scene;
    scene.parts.push_back(made(pill, {Y, fade}));
    for (const Layer& layer : makeAvatar(Rect{{20 * u, 20 * u}, {96 * u, 96 * u}}, 48 * u,
                                         block.getText(BlockField::name)))
        scene.parts.push_back(made(layer, {Y, fade}));
    scene.parts.push_back(made(name.layer, {Y, fade}));
    if (hasHandle) scene.parts.push_back(made(handle.layer, {Y, fade}));
    scene.parts.push_back(made(button, withPress({Y, fade}, {})));
    // The pressed button lies over the first one, which keeps its full opacity. The pill therefore
    // does not shine through during the change.
    scene.parts.push_back(made(pressed, withPress({Y}, {appear})));
    // The labels scale about the button's centre, given in units of their own frames. While they
    // are centered in the button this comes out as the middle, and it stays right if their frames
    // are moved.
    const Point centre{B.midX(), B.midY()};
    scene.parts.push_back(
        made(label.layer, withPress({Y}, vanish), unitPoint(centre, label.layer.frame)));
    scene.parts.push_back(
        made(done.layer, withPress({Y}, {appear}), unitPoint(centre, done.layer.frame)));
    scene.size = Size{std::ceil(W), std::ceil(136 * u)};
    scene.reach = 320 * u;
    // The card has arrived at 0.6, and the built time covers only that; the press runs after it,
    // from 1.0 to 1.6.
    scene.built = 0.75;
    scene.exit = 0.3;
    return scene;
}

// Leaves 22 units below whichever ends lower, the text or the icon, whose lower edge is at 22 + 58
// = 80. With u = 1 the height is at least 102, and a text ending at 130 gives 152.
double notificationHeight(double textBottom, double u) {
    return 22 * u + std::max(80 * u, textBottom);
}

// Texts are laid out in order of need: the time first, as it limits the app's width, then app,
// title and body, each placed from the end of the one above. The height of the surface is known
// only after the body is wrapped.
Scene Maker::makeNotification() const {
    const double u = block.unit, M = widthOr(760);
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const std::string body = bodyFontOf(block);
    // The column runs from 96 units to 22 before the right edge: with u = 1 and M = 760 it is 642
    // wide.
    const double C = M - 96 * u - 22 * u;

    TextPart time = makeText("Time", text(BlockField::time),
                             {body, FontWeight::regular, 20 * u,
                              RGBA{138.0 / 255, 144.0 / 255, 153.0 / 255, 1}, TextAlign::leading, 0,
                              1.12, false},
                             0, 0, 20 * u);
    // The time is moved only after it has been measured, so that its ink ends 22 units before the
    // card's edge.
    time.layer.frame.origin.x = M - 22 * u - time.ink();
    TextPart app = makeText("App", text(BlockField::app),
                                  {body, FontWeight::semibold, 20 * u, kGreyInk, TextAlign::leading,
                                   0.1, 1.12, true},
                                  C - time.width - 12 * u, 96 * u, 20 * u);
    TextPart title = makeText("Title", text(BlockField::title),
                                    {heading, FontWeight::semibold, 29 * u, kTitleInk,
                                     TextAlign::leading, 0, 1.12, false},
                                    C, 96 * u, app.layer.frame.maxY() - 2 * u);
    TextPart message = makeText("Text", text(BlockField::body),
                                {body, FontWeight::regular, 26 * u,
                                 RGBA{43.0 / 255, 47.0 / 255, 54.0 / 255, 1}, TextAlign::leading, 0,
                                 1.25, false},
                                0, 96 * u, title.layer.frame.maxY() - u);
    // The body wraps in the column: its height is measured at the column's width.
    const double bodyHeight = measureTextHeight(message.layer, C);
    message.layer.frame.size = Size{C, bodyHeight};
    const double H = notificationHeight(message.layer.frame.maxY(), u);
    Layer surface = makeShapeLayer("Surface", RGBA{0.98, 0.98, 0.985, 0.95}, Rect{{0, 0}, {M, H}},
                                   34 * u);
    setShadow(surface, RGBA{0, 0, 0, 0.3}, 50 * u, 18 * u);

    // The way down is the card's height plus 160 units, so even a tall card starts fully above its
    // resting place. The scene's reach is derived from the same value and follows it.
    const double D = H + 160 * u;
    const std::vector<Tween> drop = {tween(Property::y, -D, 0, 0.05, 0.7, Curve::spring(0.74)),
                                     tween(Property::opacity, 0, 1, 0.05, 0.15, Curve::linear())};
    const std::vector<Leave> rise = {leave(Property::y, -D, 0, 0.45, easeIn()),
                                     leave(Property::opacity, 0, 0.2, 0.25, easeIn())};
    // The surface is first in the list, so the icon and texts come after it. All layers then get
    // the same entrance and leave and move as one banner.
    std::vector<Layer> layers = {surface};
    for (Layer& icon : makeAvatar(Rect{{22 * u, 22 * u}, {58 * u, 58 * u}}, 14 * u,
                                  block.getText(BlockField::app)))
        layers.push_back(std::move(icon));
    for (const TextPart* text : {&app, &time, &title, &message}) layers.push_back(text->layer);
    Scene scene;
    for (const Layer& layer : layers) {
        Part p = part(layer);
        p.enter = drop;
        p.leave = rise;
        scene.parts.push_back(std::move(p));
    }
    scene.size = Size{std::ceil(M), std::ceil(H)};
    scene.reach = D + 20 * u;
    scene.built = 0.8;
    scene.exit = 0.45;
    return scene;
}

// The ends are computed from the member, since the parameter of the same name has been moved from
// by then. This needs the member typed to be declared before ends, because members are initialized
// in the order of declaration. Finding the ends once spares every later call the search.
TypedBody::TypedBody(Layer full, std::string typed, double typingTime)
    : full(std::move(full)), typed(std::move(typed)), ends(characterEnds(this->typed)),
      typingTime(typingTime) {}

Layer typedBodyLayer(const TypedBody& body, double t) {
    const std::size_t n = body.ends.size();
    std::size_t k = n;
    // A typing time of 0, which makeComment gives for an empty body, shows the whole text at once
    // and avoids dividing by zero. Otherwise k characters are visible: of 50 with a typing time of
    // 1.2, 25 at t = 1.15.
    if (body.typingTime > 0)
        k = std::size_t(std::floor(std::clamp((t - 0.55) / body.typingTime, 0.0, 1.0) * double(n)));
    Layer layer = body.full;
    // The cut is made at a stored end, so it never splits a character or its bytes. For k = 0
    // there is no end to look up, hence the separate case. A text still being typed carries a
    // trailing space, the complete one does not.
    if (auto* text = layer.content.getMutable<LayerContent::Text>())
        text->text = k < n ? body.typed.substr(0, k == 0 ? 0 : body.ends[k - 1]) + " " : body.typed;
    return layer;
}

// The card is laid out for the complete comment, so it keeps its size while the text is typed.
// Heart and likes stand below the full text and wait until the typing is over.
Scene Maker::makeComment() const {
    const double u = block.unit, M = widthOr(920);
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const std::string body = bodyFontOf(block);
    const double C = M - 110 * u - 28 * u;
    const RGBA color = accent();

    const TextPart name = makeText("Name", text(BlockField::name),
                                   {heading, FontWeight::bold, 27 * u, kTitleInk, TextAlign::leading,
                                    0, 1.12, false},
                                   0.6 * C, 110 * u, 24 * u);
    // The time stands behind the name's ink and so moves with its length. The limits of 0.6 and
    // 0.38 of the column share the line between the two.
    const TextPart time = makeText("Time", text(BlockField::time),
                                   {body, FontWeight::regular, 23 * u, kGreyInk, TextAlign::leading,
                                    0, 1.12, false},
                                   0.38 * C, 110 * u + name.ink() + 12 * u, 27 * u);
    TextPart comment = makeText("Text", text(BlockField::body),
                                {body, FontWeight::medium, 34 * u, kTitleInk, TextAlign::leading, 0,
                                 1.3, false},
                                0, 110 * u, name.layer.frame.maxY() + 2 * u);
    // The body was made without a width, so its frame is set here to the column and the wrapped
    // height. What follows below is placed from this frame.
    comment.layer.frame.size = Size{C, measureTextHeight(comment.layer, C)};
    const double below = comment.layer.frame.maxY() + 10 * u;
    const TextPart heart = makeText("Heart", "♥",
                                    {body, FontWeight::bold, 22 * u, color, TextAlign::leading, 0,
                                     1.12, false},
                                    0, 110 * u, below);
    const TextPart likes = makeText("Likes", block.getText(BlockField::count) + "     REPLY",
                                    {body, FontWeight::semibold, 22 * u, kGreyInk,
                                     TextAlign::leading, 0.04, 1.12, false},
                                    0, heart.layer.frame.maxX() + 2 * u, below);
    const double cardHeight = likes.layer.frame.maxY() + 24 * u;
    Layer card = makeShapeLayer("Card", kWhite, Rect{{0, 0}, {M, cardHeight}}, 24 * u);
    setShadow(card, RGBA{0, 0, 0, 0.22}, 40 * u, 10 * u);

    const std::string typed = block.getText(BlockField::body);
    const std::size_t characters = characterEnds(typed).size();
    // Each character takes 0.024, up to 2.2 in all: 50 characters give 1.2, while 100 would take
    // 2.4 and are held to 2.2. Longer texts are typed faster instead of taking longer.
    const double T = std::min(0.024 * double(characters), 2.2);
    const std::vector<Leave> exit = leaveUpward(18 * u, 0.32);
    const auto made = [&](const Layer& layer, std::vector<Tween> enter, Point origin = {0.5, 0.5}) {
        Part p = part(layer, origin);
        p.enter = std::move(enter);
        p.leave = exit;
        return p;
    };
    const std::vector<Tween> nameIn = {tween(Property::y, 10 * u, 0, 0.27, 0.4, settle()),
                                       tween(Property::opacity, 0, 1, 0.27, 0.32, fadeIn())};
    // Typing starts at 0.55 and ends at T + 0.55, so this fade begins 0.15 after the last
    // character.
    const std::vector<Tween> afterTyping = {tween(Property::opacity, 0, 1, T + 0.7, 0.35, fadeIn())};

    Scene scene;
    scene.parts.push_back(made(card, {tween(Property::y, 24 * u, 0, 0, 0.4, settle()),
                                      tween(Property::opacity, 0, 1, 0, 0.32, fadeIn())}));
    const Rect avatar{{28 * u, 28 * u}, {64 * u, 64 * u}};
    // Every layer of the avatar scales about the avatar's centre, converted to that layer's own
    // frame. With each layer's own middle as origin, layers of different frames would shift
    // against each other.
    for (const Layer& layer : makeAvatar(avatar, 32 * u, block.getText(BlockField::name)))
        scene.parts.push_back(made(layer,
                                   {tween(Property::scale, 0.5, 1, 0.15, 0.45, overshoot()),
                                    tween(Property::opacity, 0, 1, 0.15, 0.15, fadeIn())},
                                   unitPoint({avatar.midX(), avatar.midY()}, layer.frame)));
    scene.parts.push_back(made(name.layer, nameIn));
    scene.parts.push_back(made(time.layer, nameIn));
    // The very short fade works as a switch: the text stays hidden until 0.55, the moment the
    // typing in typedBodyLayer starts.
    Part textPart = made(comment.layer, {tween(Property::opacity, 0, 1, 0.55, 0.01, Curve::linear())});
    // Copies of the callback share one constant TypedBody. It has to be made after the comment's
    // frame is set, because the live layer is built from it.
    textPart.live = [body = std::make_shared<const TypedBody>(comment.layer, typed, T)](double t) {
        return typedBodyLayer(*body, t);
    };
    scene.parts.push_back(std::move(textPart));
    scene.parts.push_back(made(heart.layer, afterTyping));
    scene.parts.push_back(made(likes.layer, afterTyping));
    scene.size = Size{std::ceil(M), std::ceil(cardHeight)};
    scene.reach = 70 * u;
    // The last fade ends at T + 1.05, so the built time grows with the typing time and keeps 0.1
    // in hand.
    scene.built = T + 1.15;
    scene.exit = 0.35;
    return scene;
}

}  // namespace pelmora::Blocks
