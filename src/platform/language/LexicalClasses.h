#pragma once
// Lexical classes of words (noun, adjective, number) read by the morphological analysers that
// the installed Apertium pairs carry, through lttoolbox. The analyser of a language is the one
// the first stage of a mode translating from it runs ("eng-spa.automorf.bin" for English). A
// word takes the class of the analyser's first reading of the token it starts. Any thread:
// each analyser file is read once, and every text gets a processor of its own.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pelmora {

enum class LexicalClass { other, noun, adjective, number };

// The class of the word starting at each byte offset of `text` (UTF-8), read by the analyser
// of `language` (a BCP 47 identifier: "en", "fr-FR"); none when no analyser for that language
// is installed or it cannot be read. An offset no token starts at is `other`.
std::optional<std::vector<LexicalClass>> readLexicalClasses(
    std::string_view text, const std::vector<std::size_t>& wordStarts, std::string_view language,
    const std::filesystem::path& modesFolder = {});

// The analyser file for the language among the modes of `modesFolder` (the installed modes
// when empty); none when no mode translates from that language.
std::optional<std::filesystem::path> findApertiumAnalyser(std::string_view language,
                                                          const std::filesystem::path& modesFolder = {});

// The class of one analysed token in Apertium's stream form ("^euros/euro<n><pl>$"): its first
// reading's first tag read as n or np (noun), adj (adjective) or num (number); unknown words
// ("^x/*x$") and every other tag are `other`.
LexicalClass classOfReading(std::u16string_view token);

}  // namespace pelmora
