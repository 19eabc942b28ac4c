// A card's text as a small stack of text clips: the words before the key word, the key word
// (bigger, in the accent colour, a little later) and the words after it.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QString>

#include "autoedit/ScriptVideo.h"
#include "render/TextLayout.h"

namespace pelmora::ScriptVideo {

namespace {

// Lays out one card's text as stacked clips with staggered starts. makeTextClips splits the text
// into words, makePieces groups them around the key word, and makeTextContent styles each piece
// and shrinks it to the width limit. All pieces are measured before any is placed, because the top
// of the stack depends on the total height. A second pass then builds the layers from top to
// bottom and sets their timing within the request's window.
constexpr double widthShare = 0.86;
// Extra reduction applied only when a piece has to shrink, leaving about 3 % of spare width.
constexpr double shrinkMargin = 0.97;
constexpr double keyEnlargement = 1.7;
// Share of the canvas height at which the middle of the whole stack sits, slightly above the
// centre.
constexpr double stackCentre = 0.44;
constexpr double stackGap = 0.004;
// Lower bound for a clip's duration, in the same unit as the request's window.
constexpr double shortestPiece = 0.3;
constexpr double shadowDrop = 0.007;
constexpr RGBA inkColor{11 / 255.0, 7 / 255.0, 22 / 255.0, 1};
constexpr RGBA goldGlow{217 / 255.0, 178 / 255.0, 107 / 255.0, 1};

struct Piece {
    std::string text;
    bool isKey = false;
};

bool hasInk(Style style) {
    return style == Style::hype || style == Style::comic;
}

std::string joinWords(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += (i > from ? " " : "") + words[i];
    return out;
}

// Splits at spaces only and drops empty pieces, the same rule as for cards, so a card's key index
// points at the same word here.
std::vector<std::string> splitPieceWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') continue;
        if (i > begin) words.push_back(text.substr(begin, i - begin));
        begin = i + 1;
    }
    return words;
}

// Key 2 in "we love pizza today" gives "we love", "pizza" and "today". Without a key, with one out
// of range, or with a single word, the text stays whole and its piece is not marked as key; a lone
// word gets its emphasis through singleWord instead.
std::vector<Piece> makePieces(const std::vector<std::string>& words, std::optional<int> key) {
    const bool split = key && *key >= 0 && std::size_t(*key) < words.size() && words.size() >= 2;
    if (!split) return {{joinWords(words, 0, words.size()), false}};
    const std::size_t k = std::size_t(*key);
    std::vector<Piece> pieces{{joinWords(words, 0, k), false},
                              {words[k], true},
                              {joinWords(words, k + 1, words.size()), false}};
    // A key at either end leaves an empty neighbour, which would otherwise become a clip with no
    // text.
    std::erase_if(pieces, [](const Piece& piece) { return piece.text.empty(); });
    return pieces;
}

// Takes the final font size, after any shrinking, so that the glow radius follows the letters as
// drawn. The shadow drop follows the canvas height instead.
Effects makePieceEffects(Style style, bool isKey, double fontSize, double canvasHeight) {
    Effects effects;
    if (hasInk(style)) effects.shadow = ShadowEffect{inkColor, 0, 0, canvasHeight * shadowDrop};
    if (style == Style::luxury && isKey) effects.glow = GlowEffect{goldGlow, 0.2 * fontSize, 0.6};
    return effects;
}

MotionPreset keyEntrance(Style style, bool number) {
    // A figure overrides the style's own entrance.
    if (number) return MotionPreset::count;
    switch (style) {
        case Style::clean: return MotionPreset::rise;
        case Style::luxury: return MotionPreset::blurIn;
        case Style::hype:
        case Style::comic: return MotionPreset::slam;
    }
    return MotionPreset::slam;
}

}  // namespace

TextContent makeTextContent(const std::string& text, bool isKey, [[maybe_unused]] int pieceCount,
                            bool singleWord, Style style, double baseSize, RGBA textColor,
                            double maxWidth) {
    const bool emphasised = isKey || singleWord;
    TextContent content;
    content.text = text;
    TextStyle& look = content.style;
    const bool luxury = style == Style::luxury;
    look.fontName = luxury ? "Didot" : "Avenir Next";
    look.weight = luxury ? FontWeight::regular : FontWeight::heavy;
    look.italic = false;
    look.size = baseSize * (emphasised ? keyEnlargement : 1);
    // The accent replaces the colour passed in, so textColor matters only for pieces that are not
    // emphasised.
    look.fill = Fill::color(emphasised ? makeAccentColor(style) : textColor);
    look.alignment = TextAlign::center;
    look.letterSpacing = luxury ? 0.12 : 0;
    look.lineHeight = 1.1;
    // Upper case is already applied to the words by makeTextClips, so measuring and drawing see
    // the same letters.
    look.uppercase = false;
    look.underline = false;
    if (hasInk(style)) {
        look.strokeColor = inkColor;
        look.strokeWidth = isKey ? 0.09 : 0.1;
    } else {
        look.strokeColor.reset();
        look.strokeWidth = 0;
    }
    look.highlight.reset();
    look.highlightPadding = 0.25;
    look.highlightRadius = 0.2;

    // Words are measured one by one because a long piece can wrap at spaces, but a single word
    // wider than the limit can't.
    double widest = 0;
    for (const std::string& word : splitPieceWords(text)) {
        TextContent alone = content;
        alone.text = word;
        widest = std::max(widest, measureWidth(alone));
    }
    // Shrunk so that the widest word fits; never enlarged.
    if (widest > maxWidth && widest > 0) look.size *= maxWidth / widest * shrinkMargin;
    return content;
}

std::vector<Clip> makeTextClips(const TextClipRequest& request) {
    std::vector<std::string> words = splitPieceWords(request.text);
    // Changes case through QString so that accented letters are handled too. Working word by word
    // after the split keeps the number of words, and so the key index, unchanged.
    if (request.style != Style::luxury)
        for (std::string& word : words)
            word = QString::fromStdString(word).toUpper().toStdString();
    // From here on there is at least one piece, which the count of gaps further down relies on.
    if (words.empty()) return {};
    const std::vector<Piece> pieces = makePieces(words, request.key);
    const bool singleWord = words.size() == 1;
    const double W = request.width;
    const double H = request.height;
    const double maxWidth = W * widthShare;

    struct Laid {
        TextContent content;
        Size box;
    };
    std::vector<Laid> laid;
    double total = 0;
    for (const Piece& piece : pieces) {
        TextContent content =
            makeTextContent(piece.text, piece.isKey, int(pieces.size()), singleWord, request.style,
                            H * request.sizeFraction, request.textColor, maxWidth);
        // Four units of slack keep rounding from wrapping a line that just fits. Pieces wider than
        // the limit wrap, and measureHeight returns their taller box.
        const double boxWidth = std::min(measureWidth(content) + 4, maxWidth);
        const Size box = measureHeight(content, boxWidth);
        total += box.height;
        laid.push_back({std::move(content), box});
    }
    const double gap = H * stackGap;
    // One gap fewer than pieces. On a height of 1920 with boxes of 100, 170 and 100, the gap is
    // 7.68 and the stack 385.36 high, so it starts at 844.8 - 192.68 = 652.12.
    double top = H * stackCentre - (total + gap * double(laid.size() - 1)) / 2;

    const double S = request.windowStart;
    const double L = request.windowLength;
    const bool soft = request.style == Style::clean || request.style == Style::luxury;
    std::vector<Clip> clips;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const Piece& piece = pieces[i];
        Layer layer;
        layer.id = Uuid::random();
        layer.name = piece.text;
        layer.frame = Rect{{(W - laid[i].box.width) / 2, top}, laid[i].box};
        // Must come before the content is moved into the layer on the next statement, since it
        // reads the font size from it.
        layer.effects =
            makePieceEffects(request.style, piece.isKey, laid[i].content.style.size, H);
        layer.content = LayerContent::text(std::move(laid[i].content));
        top += laid[i].box.height + gap;

        // The key word lands up to 0.12 late, less in windows shorter than 1.2; the other pieces
        // follow their position at 0.04 apart.
        const double delay = piece.isKey ? std::min(0.1 * L, 0.12) : 0.04 * double(i);
        Clip clip;
        clip.id = Uuid::random();
        clip.layer = std::move(layer);
        clip.start = S + delay;
        // Subtracting the delay makes the pieces end together at the window's end. In a very short
        // window the lower bound wins and a clip may run past it.
        clip.duration = std::max(L - delay, shortestPiece);
        clip.motionIn = piece.isKey ? keyEntrance(request.style, request.number) : request.preset;
        clip.motionOut = soft ? MotionPreset::fade : MotionPreset::zoomIn;
        // 40 % of the window, held between 0.25 and 0.55: a window of 1 gives 0.4, one of 2 gives
        // 0.55.
        clip.motionInDuration = std::min(std::max(0.4 * L, 0.25), 0.55);
        clip.motionOutDuration = 0.18;
        clips.push_back(std::move(clip));
    }
    return clips;
}

}  // namespace pelmora::ScriptVideo
