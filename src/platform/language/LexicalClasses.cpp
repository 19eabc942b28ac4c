/*
 * Classifies the words of a text by running it through an installed Apertium analyser inside this
 * process. The mode files lead to an analyser file, whose bytes are cached and loaded into a fresh
 * processor; its stream output is then walked in step with the text to learn where each token
 * starts. The callers' byte offsets are converted to UTF-16 to look those tokens up. A failure at
 * any stage before the walk gives none for the whole text, while a word without a matching token
 * is merely `other`.
 */
#include "platform/language/LexicalClasses.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <lttoolbox/fst_processor.h>
#include <lttoolbox/input_file.h>
#include <unicode/unistr.h>
#include <unicode/ustdio.h>

#include "platform/language/ApertiumMode.h"
#include "platform/language/ApertiumPairs.h"
#include "platform/language/LanguageTag.h"

namespace pelmora {

namespace {

// Characters the stream format reserves; escaped in what the analyser reads.
constexpr std::string_view streamReserved = "[]^$/<>@\\{}";

// An analyser file's bytes, read once per process; none when it cannot be read.
std::shared_ptr<const std::string> readAnalyserBytes(const std::filesystem::path& file) {
    static std::mutex tableLock;
    static std::map<std::filesystem::path, std::shared_ptr<const std::string>> table;
    // Held through the file read as well, so two threads asking for the same analyser read it
    // once; the second waits.
    const std::lock_guard<std::mutex> guard(tableLock);
    auto found = table.find(file);
    if (found == table.end()) {
        std::shared_ptr<const std::string> bytes;
        if (FILE* in = std::fopen(file.c_str(), "rb")) {
            std::string read;
            char buffer[1 << 16];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) read.append(buffer, got);
            std::fclose(in);
            if (!read.empty()) bytes = std::make_shared<const std::string>(std::move(read));
        }
        // A missing or empty file is stored too, as a null pointer: it is not tried again while
        // the process lives.
        found = table.emplace(file, std::move(bytes)).first;
    }
    return found->second;
}

// A processor of its own for each text: one loaded processor does not read a second text
// reliably.
std::unique_ptr<FSTProcessor> makeAnalyser(const std::string& bytes) {
    // The cast drops const for fmemopen's signature alone, since the stream is opened for reading.
    // The bytes are not copied by the stream, so they must outlive it; it is closed before this
    // function returns.
    FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!in) return nullptr;
    auto processor = std::make_unique<FSTProcessor>();
    bool usable = false;
    try {
        processor->load(in);
        processor->initAnalysis();
        // Validity is asked after initAnalysis, because it is judged for the mode the processor
        // was set up for.
        usable = processor->valid();
    } catch (...) {
        usable = false;
    }
    std::fclose(in);
    return usable ? std::move(processor) : nullptr;
}

// Puts a backslash before each reserved character, so "a/b" is sent as "a\/b". Going byte by byte
// is sound in UTF-8: the reserved characters are ASCII and never occur inside a longer sequence.
std::string escapeForStream(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        if (streamReserved.find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The analyser's stream output for the text; none when it fails.
std::optional<std::u16string> analyse(FSTProcessor& analyser, const std::string& text) {
    const std::string input = escapeForStream(text);
    FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    if (!in) return std::nullopt;
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    if (!out) {
        std::fclose(in);
        return std::nullopt;
    }
    UFILE* uout = u_finit(out, nullptr, "UTF-8");
    bool done = uout != nullptr;
    if (done) {
        InputFile reader;
        // From here the reader owns the input stream and closes it when it goes out of scope; the
        // branch without a reader has to close it itself.
        reader.wrap(in);
        try {
            analyser.analysis(reader, uout);
        } catch (...) {
            done = false;
        }
        u_fclose(uout);
    } else {
        std::fclose(in);
    }
    // The order matters: u_fclose flushes the converted text into the stream but leaves it open,
    // and open_memstream guarantees buffer and size only after a flush or close. The buffer is
    // malloc'ed, hence the free once it is copied.
    std::fclose(out);
    std::string produced(buffer ? buffer : "", size);
    std::free(buffer);
    if (!done) return std::nullopt;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(produced);
    return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), std::size_t(u.length()));
}

// UTF-16 offsets of the given UTF-8 byte offsets of `text`.
std::vector<std::size_t> toUTF16Offsets(std::string_view text, const std::vector<std::size_t>& bytes) {
    std::vector<std::size_t> offsets;
    offsets.reserve(bytes.size());
    for (const std::size_t byte : bytes) {
        // Each offset is measured from the start of the text, and one past the end counts as the
        // end. In "é a" the "a" is at byte 3 but at UTF-16 offset 2, since "é" takes two bytes and
        // one unit.
        const std::size_t end = std::min(byte, text.size());
        const icu::UnicodeString head = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data(), static_cast<int32_t>(end)));
        offsets.push_back(std::size_t(head.length()));
    }
    return offsets;
}

}  // namespace

// Steps over the surface form, then over the lemma, and reads the tag that follows. For
// "^euros/euro<n><pl>$" it passes "euros" and "euro" and finds "n", a noun. A backslash moves two
// units, so an escaped delimiter does not end a part.
LexicalClass classOfReading(std::u16string_view token) {
    // The surface form runs to the first unescaped "/".
    std::size_t i = 0;
    if (!token.empty() && token.front() == u'^') ++i;
    while (i < token.size() && token[i] != u'/') i += token[i] == u'\\' ? 2 : 1;
    if (i >= token.size()) return LexicalClass::other;
    ++i;
    if (i < token.size() && token[i] == u'*') return LexicalClass::other;
    // Stopping at "/" and "$" keeps to the first reading: "^a/b/c<n>$" is `other`, because "b" has
    // no tag and the noun belongs to the second reading.
    while (i < token.size() && token[i] != u'<' && token[i] != u'/' && token[i] != u'$')
        i += token[i] == u'\\' ? 2 : 1;
    if (i >= token.size() || token[i] != u'<') return LexicalClass::other;
    const std::size_t close = token.find(u'>', i);
    if (close == std::u16string_view::npos) return LexicalClass::other;
    const std::u16string_view tag = token.substr(i + 1, close - i - 1);
    if (tag == u"n" || tag == u"np") return LexicalClass::noun;
    if (tag == u"adj") return LexicalClass::adjective;
    if (tag == u"num") return LexicalClass::number;
    return LexicalClass::other;
}

std::optional<std::filesystem::path> findApertiumAnalyser(std::string_view language,
                                                          const std::filesystem::path& modesFolder) {
    const std::filesystem::path folder = modesFolder.empty() ? defaultApertiumModes() : modesFolder;
    // Only the language subtag is compared, so "fr-FR" finds the modes that translate from "fr".
    const std::string wanted = parseLanguageTag(language).language;
    if (wanted.empty()) return std::nullopt;
    std::optional<std::filesystem::path> best;
    bool bestIsPlain = false;
    for (const ApertiumDirection& direction : listApertiumDirections(folder)) {
        if (direction.source.language != wanted) continue;
        const std::optional<std::vector<ArgumentVector>> stages =
            readApertiumModeFile(folder / (direction.mode + ".mode"));
        if (!stages || stages->empty() || stages->front().empty() ||
            stages->front().front() != "lt-proc")
            continue;
        const std::string& last = stages->front().back();
        if (!last.ends_with(".bin")) continue;
        bool analysing = true;
        // Looks at the arguments between the program name and the file. An option outside these
        // three may make lt-proc do something other than analyse, so such a mode is passed over.
        for (std::size_t k = 1; k + 1 < stages->front().size(); ++k) {
            const std::string& option = (*stages)[0][k];
            if (option != "-z" && option != "-w" && option != "-a") analysing = false;
        }
        if (!analysing) continue;
        const bool plain = direction.source.region.empty() && !direction.source.folded;
        // The first usable mode is kept until a plain one, with neither region nor folding, turns
        // up; after that nothing replaces it.
        if (!best || (plain && !bestIsPlain)) {
            best = std::filesystem::path(last);
            bestIsPlain = plain;
        }
    }
    return best;
}

std::optional<std::vector<LexicalClass>> readLexicalClasses(
    std::string_view text, const std::vector<std::size_t>& wordStarts, std::string_view language,
    const std::filesystem::path& modesFolder) {
    const std::optional<std::filesystem::path> file = findApertiumAnalyser(language, modesFolder);
    if (!file) return std::nullopt;
    const std::shared_ptr<const std::string> bytes = readAnalyserBytes(*file);
    if (!bytes) return std::nullopt;
    const std::unique_ptr<FSTProcessor> analyser = makeAnalyser(*bytes);
    if (!analyser) return std::nullopt;
    const std::optional<std::u16string> stream = analyse(*analyser, std::string(text));
    if (!stream) return std::nullopt;

    // Where each token starts in the text, walking blanks and surface forms character by
    // character (an escape counts as the one character it stands for).
    std::map<std::size_t, LexicalClass> tokenAt;
    // Counts UTF-16 units of the original text, while i runs through the longer stream. For
    // "^The/the<det>$ ^cat/cat<n>$" the first token starts at 0 and adds 3, the blank adds 1, and
    // "cat" is recorded at 4 as a noun.
    std::size_t position = 0;
    std::size_t i = 0;
    const std::u16string& s = *stream;
    while (i < s.size()) {
        if (s[i] == u'^') {
            const std::size_t start = i;
            std::size_t surface = 0;
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != u'/' && s[j] != u'$') {
                j += s[j] == u'\\' ? 2 : 1;
                ++surface;
            }
            while (j < s.size() && s[j] != u'$') j += s[j] == u'\\' ? 2 : 1;
            // The slice includes the closing "$". emplace keeps an entry already there, so the
            // first token at a position wins.
            tokenAt.emplace(position, classOfReading(std::u16string_view(s).substr(start, j - start + 1)));
            position += surface;
            i = j + 1;
        } else {
            i += s[i] == u'\\' ? 2 : 1;
            ++position;
        }
    }

    std::vector<LexicalClass> classes;
    classes.reserve(wordStarts.size());
    for (const std::size_t offset : toUTF16Offsets(text, wordStarts)) {
        const auto found = tokenAt.find(offset);
        classes.push_back(found == tokenAt.end() ? LexicalClass::other : found->second);
    }
    return classes;
}

}  // namespace pelmora
