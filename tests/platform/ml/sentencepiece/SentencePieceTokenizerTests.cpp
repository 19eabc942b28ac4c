/*
 * Holds our tokenizer to libsentencepiece by loading both from one vocabulary file and comparing
 * what they return. The peer supplies the expected ids and text at run time, so a new sample text
 * needs no hand-worked answer. Fixed expectations cover what has no counterpart in that
 * comparison: naming unwritable characters and refusing bad files. The first two tests need the
 * cached T5 vocabulary, while the last one makes its own files in a scratch folder.
 */
#include "platform/ml/sentencepiece/SentencePieceTokenizer.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sentencepiece_processor.h>

#include "platform/ScratchFolder.h"
#include "platform/ml/ModelError.h"
#include "platform/ml/hub/ModelHub.h"

namespace pelmora {
namespace {

// T5's tokenizer file from the test models (the fixture hub_test_models fetches them).
std::filesystem::path t5Vocabulary() {
    const std::optional<std::filesystem::path> folder =
        ml::localModelFiles("google-t5/t5-small", {"spiece.model"});
    // ADD_FAILURE records the failure without leaving the function, and an ASSERT can't be used
    // here because the function returns a value. The empty path then fails the exists check in the
    // comparison test before a tokenizer is built from it.
    if (!folder) {
        ADD_FAILURE() << "google-t5/t5-small is not in the model cache: run the test "
                         "hub_test_models while online";
        return {};
    }
    return *folder / "spiece.model";
}

// T5's tokenizer against Debian's libsentencepiece on the same file: the same ids for texts
// of several languages, blanks, numbers, symbols outside the vocabulary and malformed UTF-8,
// and the same text back from the ids.
TEST(SentencePieceTokenizer, EncodesAndDecodesAsLibSentencePiece) {
    const std::filesystem::path file = t5Vocabulary();
    ASSERT_TRUE(std::filesystem::exists(file));
    const ml::SentencePieceTokenizer ours(file);
    sentencepiece::SentencePieceProcessor peer;
    ASSERT_TRUE(peer.Load(file.string()).ok());

    const std::vector<std::string> texts = {
        "translate English to German: The house is wonderful.",
        "  Hello,   world!  ",
        "Zoë paid €12.50 at the café on 3 March 2024.",
        "Größe, Straße und Übermut — «très élégant», n'est-ce pas?",
        "I love it \xF0\x9F\x98\x8D\xF0\x9F\x98\x8D and {braces} <tags> ~tilde",
        "Ｆｕｌｌｗｉｄｔｈ ｌｅｔｔｅｒｓ ①②③ ﬁ",
        "tabs\tand\nnew lines",
        "bad \xFF bytes \xC3",
        "",
        "   ",
        "日本語のテキスト",
    };
    for (const std::string& text : texts) {
        std::vector<int> expected;
        ASSERT_TRUE(peer.Encode(text, &expected).ok());
        const std::vector<int> ids = ours.encode(text);
        EXPECT_EQ(ids, expected) << text;
        std::string decoded;
        ASSERT_TRUE(peer.Decode(expected, &decoded).ok());
        // The peer writes an unknown piece as " ⁇ "; ours leaves it out.
        std::vector<int> known;
        // Ours gets the full id list and the peer only the known ids, so the two texts agree only
        // if ours drops unknown pieces without a trace, as with the braces in "{braces}".
        for (const int id : expected)
            if (!peer.IsUnknown(id)) known.push_back(id);
        std::string decodedKnown;
        ASSERT_TRUE(peer.Decode(known, &decodedKnown).ok());
        EXPECT_EQ(ours.decode(expected), decodedKnown) << text;
    }
    EXPECT_EQ(ours.pieceCount(), peer.GetPieceSize());
    EXPECT_EQ(ours.unknownId(), peer.unk_id());
}

TEST(SentencePieceTokenizer, NamesTheCharactersItCannotWrite) {
    const ml::SentencePieceTokenizer tokenizer(t5Vocabulary());
    // Neighbouring unknown characters come back as one entry, so the two emoji are a single
    // string, while "{" and "}" stay apart because "ok" lies between them. Entries follow the
    // order of the text.
    EXPECT_EQ(tokenizer.unknownPieces("Great \xF0\x9F\x8E\x89\xF0\x9F\x8E\x89 news {ok}"),
              (std::vector<std::string>{"\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89", "{", "}"}));
    EXPECT_TRUE(tokenizer.unknownPieces("Plain words, 42.").empty());
}

TEST(SentencePieceTokenizer, RefusesFilesThatAreNotModels) {
    const testing::ScratchFolder folder;
    const std::filesystem::path missing = folder.path() / "missing.model";
    // The braces matter: with parentheses this statement would declare a new variable called
    // missing instead of building a tokenizer from the path.
    EXPECT_THROW(ml::SentencePieceTokenizer{missing}, ml::ModelError);
    for (const std::string& bytes : {std::string("not a model at all"), std::string("\x0a\xff\xff", 3),
                                     std::string()}) {
        const std::filesystem::path file = folder.path() / "bad.model";
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the tokenizer opens it. Each round overwrites the file of the one before.
        std::ofstream(file, std::ios::binary) << bytes;
        EXPECT_THROW(ml::SentencePieceTokenizer{file}, ml::ModelError) << bytes.size();
    }
}

}  // namespace
}  // namespace pelmora
