// Lines read by our Tesseract engine beside the tesseract command line on the same PNG files:
// the same texts, the same boxes (turned to a bottom-left origin), the same confidences.

#include "platform/vision/TextRecognizer.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>

#include <cmath>

#include "platform/ScratchFolder.h"
#include "support/TesseractPeer.h"

namespace pelmora {
namespace {

struct DrawnLine {
    QString text;
    int size;
    QPoint at;  // baseline start
};

QImage drawLines(QSize size, const std::vector<DrawnLine>& lines) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(24, 40, 90));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    for (const DrawnLine& line : lines) {
        QFont font("Liberation Sans");
        font.setPixelSize(line.size);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(line.at, line.text);
    }
    return picture;
}

// The list is built on the first call and every later call returns a reference to the same vector.
// The last test below shows which model each of the three tags stands for.
const std::vector<std::string>& languages() {
    static const std::vector<std::string> tags{"en-US", "fr-FR", "ja-JP"};
    return tags;
}

// Both readers get the same pixels: the peer opens the PNG, which is lossless, while our engine
// takes the picture from memory.
TEST(TextRecognizer, ReadsAsTheCommandLineDoesOnTheSamePicture) {
    testing::ScratchFolder folder;
    struct Case {
        const char* name;
        QSize size;
        std::vector<DrawnLine> lines;
        bool exact;  // whether the engine reads what was drawn (its small models miss accents)
    };
    const std::vector<Case> cases{
        {"title", {640, 360}, {{"SUMMER SALE", 64, {40, 200}}}, true},
        {"two lines", {720, 405}, {{"Big news", 56, {60, 120}}, {"Watch till the end", 40, {60, 300}}}, true},
        {"french", {640, 360}, {{"Été à Paris", 60, {50, 190}}}, false},
        {"phone", {405, 720}, {{"Day 1", 72, {80, 400}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = drawLines(c.size, c.lines);
        const auto png = folder.path() / (std::string(c.name) + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
        const std::vector<testing::PeerLine> peer = testing::tesseractLines(png);
        // The loop below indexes the peer's lines, ours and the drawn ones with one counter, so
        // the counts must agree before it starts.
        ASSERT_EQ(peer.size(), c.lines.size());

        const auto ours = TextRecognizer::recognizeText(picture, languages());
        ASSERT_TRUE(ours);
        ASSERT_EQ(ours->size(), peer.size());
        const double w = c.size.width(), h = c.size.height();
        for (std::size_t i = 0; i < peer.size(); ++i) {
            const TextRecognizer::Observation& line = (*ours)[i];
            ASSERT_EQ(line.candidates.size(), 1u);
            EXPECT_EQ(line.candidates[0].string, peer[i].text);
            // The peer's text is held to what was drawn only where the small models can read it.
            // The French case still has to match the peer, misread accents included.
            if (c.exact) EXPECT_EQ(QString::fromStdString(peer[i].text), c.lines[i].text);
            // The peer gives its confidence out of 100 and ours runs from 0 to 1, so 96 there must
            // be within 0.02 of 0.96 here.
            EXPECT_NEAR(line.candidates[0].confidence, peer[i].confidence / 100, 0.02);
            EXPECT_NEAR(line.box[0], peer[i].left / w, 1e-9);
            // The peer measures down from the top, while our box starts at its lower edge, counted
            // up from the bottom. With top 150 and height 50 in a picture 360 high, that is 1 -
            // 200 / 360, about 0.444.
            EXPECT_NEAR(line.box[1], 1 - (peer[i].top + peer[i].height) / h, 1e-9);
            EXPECT_NEAR(line.box[2], peer[i].width / w, 1e-9);
            EXPECT_NEAR(line.box[3], peer[i].height / h, 1e-9);
        }
    }
}

// No text is an empty answer; an engine that can't run is none, never an empty answer.
TEST(TextRecognizer, NothingReadIsToldApartFromAFailure) {
    QImage flat(320, 180, QImage::Format_RGB32);
    flat.fill(QColor(30, 30, 30));
    // A picture without text still gives an optional that holds a value, and the vector inside it
    // is empty.
    const auto none = TextRecognizer::recognizeText(flat, languages());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(TextRecognizer::recognizeText(QImage(), languages()));
    // A list with no known language, or with no language at all, counts as a failure even though
    // the picture itself is valid.
    EXPECT_FALSE(TextRecognizer::recognizeText(flat, {"xx-XX"}));
    EXPECT_FALSE(TextRecognizer::recognizeText(flat, {}));
}

// A bare language such as "ja" finds the same model as "ja-JP", and a language without a model
// gives no value.
TEST(TextRecognizer, LanguageTagsNameTheirModels) {
    EXPECT_EQ(TextRecognizer::modelForLanguage("en-US"), "eng");
    EXPECT_EQ(TextRecognizer::modelForLanguage("fr-FR"), "fra");
    EXPECT_EQ(TextRecognizer::modelForLanguage("ja-JP"), "jpn");
    EXPECT_EQ(TextRecognizer::modelForLanguage("ja"), "jpn");
    EXPECT_FALSE(TextRecognizer::modelForLanguage("de-DE"));
}

}  // namespace
}  // namespace pelmora
