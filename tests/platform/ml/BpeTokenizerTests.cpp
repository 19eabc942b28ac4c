/*
 * Checks text to ids and back against the tokenizer files of a small Whisper checkpoint, then
 * loading from incomplete or damaged folders. The encoding tests share one tokenizer, loaded on
 * first use, and take ids recorded from the checkpoint as their reference. The loading tests build
 * their own scratch folders, so they can leave files out or damage them without touching the
 * shared model.
 */
#include "platform/ml/BpeTokenizer.h"

#include <gtest/gtest.h>

#include "platform/ScratchFolder.h"
#include "support/WhisperTestModel.h"

namespace pelmora::ml {
namespace {

// The static is built on the first call and lives until the program ends, so the reference stays
// valid. If loading throws, the next call tries again.
const BpeTokenizer& whisperTokenizer() {
    static const BpeTokenizer tokenizer = BpeTokenizer::fromFolder(testing::whisperTinyFolder());
    return tokenizer;
}

// The ids the checkpoint itself produced for these texts when it transcribed them.
TEST(BpeTokenizer, EncodesAsTheCheckpointSpeaks) {
    const BpeTokenizer& tokenizer = whisperTokenizer();
    EXPECT_EQ(tokenizer.encode(" Go forward 10 meters."),
              (std::vector<int>{1037, 2128, 1266, 8146, 13}));
    EXPECT_EQ(tokenizer.tokenId("<|startoftranscript|>"), std::optional<int>(50258));
    EXPECT_EQ(tokenizer.tokenId("<|30.00|>"), std::optional<int>(51864));
    EXPECT_EQ(tokenizer.encode("<|startoftranscript|><|en|> Go"),
              (std::vector<int>{50258, 50259, 1037}));
    // Text the checkpoint wrote while transcribing recordings, and its ids.
    const std::vector<std::vector<int>> heard = {
        {634, 390, 406, 364, 3171, 12, 67, 7631, 1744, 2037, 587, 13},
        {16581, 281, 312, 2831, 3554, 12, 25471, 293, 2831, 19074, 307, 281, 312, 1075, 281, 7297, 13},
        {12298, 415, 5259, 257, 544, 566, 9364, 3059, 11, 415, 1062, 362, 668, 1027, 920, 544,
         44279, 813, 415, 390, 13}};
    // Going from ids to text and back holds here because the encoder is expected to choose these
    // same ids; another split of the same text would decode alike but not come back.
    for (const std::vector<int>& ids : heard) {
        const std::string text = tokenizer.decode(ids);
        EXPECT_EQ(tokenizer.encode(text), ids) << text;
    }
    EXPECT_EQ(tokenizer.decode(heard[0]), " He was not an ill-disposed young man.");
    EXPECT_TRUE(tokenizer.isAdded(50258));
    EXPECT_FALSE(tokenizer.isAdded(13));
    // One more than the highest id, 51864, which is the <|30.00|> token above.
    EXPECT_EQ(tokenizer.size(), 51865);
    // Without added tokens, their text is ordinary text.
    EXPECT_NE(tokenizer.encode("<|en|>", false), (std::vector<int>{50259}));
}

TEST(BpeTokenizer, DecodesWhatItEncodes) {
    const BpeTokenizer& tokenizer = whisperTokenizer();
    for (const std::string text :
         {"Hello, world! It's 2024 — isn't it?", " Bonjour à tous, ça va ?", "日本語のテキスト",
          "  spaces   and\ttabs\n", "emoji 🎬 and ümlauts", ""}) {
        EXPECT_EQ(tokenizer.decode(tokenizer.encode(text)), text) << text;
    }
    const std::vector<int> ids = {50258, 50259, 1037, 50257};
    // With true, the added tokens 50258, 50259 and 50257 are left out and only 1037 remains.
    EXPECT_EQ(tokenizer.decode(ids, true), " Go");
    // Bytes that stop inside a character become U+FFFD; unknown ids are left out.
    const std::vector<int> japanese = tokenizer.encode("𝄞");
    // The character takes four bytes in UTF-8. It must span several tokens, or the first one alone
    // would be the whole character and give no U+FFFD.
    ASSERT_GT(japanese.size(), 1u);
    EXPECT_EQ(tokenizer.decode(std::vector<int>{japanese.front(), 999999}), "\xEF\xBF\xBD");
    EXPECT_EQ(tokenizer.tokenBytes(-1), "");
}

// tokenizer.json alone gives the same tokenizer as vocab.json with merges.txt.
TEST(BpeTokenizer, SingleFileFormGivesTheSameIds) {
    // The folder holds tokenizer.json alone, so the ids can't come from the two-file form.
    pelmora::testing::ScratchFolder folder;
    std::filesystem::copy_file(testing::whisperTinyFolder() / "tokenizer.json",
                               folder.path() / "tokenizer.json");
    const BpeTokenizer single = BpeTokenizer::fromFolder(folder.path());
    for (const std::string text : {" Go forward 10 meters.", "¿Qué tal? Très bien.", "<|en|> ok"}) {
        EXPECT_EQ(single.encode(text), whisperTokenizer().encode(text)) << text;
    }
    EXPECT_EQ(single.size(), whisperTokenizer().size());
}

TEST(BpeTokenizer, MissingOrDamagedFilesFailClearly) {
    pelmora::testing::ScratchFolder folder;
    EXPECT_THROW(BpeTokenizer::fromFolder(folder.path()), ModelError);
    // The id is a string where a number belongs, so the error has to name vocab.json and not
    // merges.txt.
    folder.write("vocab.json", "{\"a\": \"x\"}");
    folder.write("merges.txt", "#version: 0.2\n");
    try {
        BpeTokenizer::fromFolder(folder.path());
        ADD_FAILURE() << "no error";
    } catch (const ModelError& error) {
        EXPECT_NE(std::string(error.what()).find("vocab.json"), std::string::npos) << error.what();
    }
    // Balanced brackets 300 deep must end in a ModelError, not in endless recursion.
    folder.write("vocab.json", std::string(300, '[') + std::string(300, ']'));
    EXPECT_THROW(BpeTokenizer::fromFolder(folder.path()), ModelError);
}

}  // namespace
}  // namespace pelmora::ml
