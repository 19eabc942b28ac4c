#include "sound/TranscriptFileReader.h"

#include <nlohmann/json.hpp>

namespace pelmora {

namespace {

// Events of the JSON parser folded into a Transcript. Any event that breaks the transcript's
// shape stops the parse.
class TranscriptHandler : public nlohmann::json_sax<nlohmann::json> {
public:
    Transcript transcript;

    bool complete() const { return done_ && hasLocale_ && hasWords_ && hasDuration_; }

    bool null() override { return skippedValue(); }
    bool boolean(bool) override { return skippedValue(); }
    bool number_integer(number_integer_t value) override {
        return number(static_cast<double>(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return number(static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t&) override { return number(value); }
    bool string(string_t& value) override {
        if (skipping()) return true;
        switch (expected_) {
            case Slot::locale:
                transcript.locale = std::move(value);
                hasLocale_ = true;
                return next();
            case Slot::text:
                word_.text = std::move(value);
                wordHas_ |= hasText;
                return next();
            case Slot::ignored:
                return next();
            default:
                return false;
        }
    }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        if (skipping() || expected_ == Slot::ignored) return skip();
        if (expected_ == Slot::root) {
            expected_ = Slot::rootKey;
            return true;
        }
        if (expected_ == Slot::word) {
            word_ = TranscriptWord();
            wordHas_ = 0;
            inWord_ = true;
            expected_ = Slot::wordKey;
            return true;
        }
        return false;
    }
    bool key(string_t& name) override {
        if (skipping()) return true;
        if (expected_ == Slot::rootKey) {
            expected_ = name == "locale"     ? Slot::locale
                        : name == "words"    ? Slot::words
                        : name == "duration" ? Slot::duration
                                             : Slot::ignored;
            return true;
        }
        if (expected_ == Slot::wordKey) {
            expected_ = name == "text"    ? Slot::text
                        : name == "start" ? Slot::start
                        : name == "end"   ? Slot::end
                                          : Slot::ignored;
            return true;
        }
        return false;
    }
    bool end_object() override {
        if (skipping()) return unskip();
        if (expected_ == Slot::rootKey) {
            done_ = true;
            expected_ = Slot::finished;
            return true;
        }
        if (expected_ == Slot::wordKey) {
            if (wordHas_ != (hasText | hasStart | hasEnd)) return false;
            transcript.words.push_back(std::move(word_));
            inWord_ = false;
            expected_ = Slot::word;
            return true;
        }
        return false;
    }
    bool start_array(std::size_t) override {
        if (skipping() || expected_ == Slot::ignored) return skip();
        if (expected_ != Slot::words) return false;
        transcript.words.clear();
        expected_ = Slot::word;
        return true;
    }
    bool end_array() override {
        if (skipping()) return unskip();
        if (expected_ != Slot::word) return false;
        hasWords_ = true;
        expected_ = Slot::rootKey;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // What the next value is.
    enum class Slot {
        root,
        rootKey,
        locale,
        words,
        duration,
        word,
        wordKey,
        text,
        start,
        end,
        ignored,
        finished
    };
    static constexpr int hasText = 1, hasStart = 2, hasEnd = 4;

    bool skipping() const { return skipDepth_ > 0; }
    // A container under an unknown member: everything up to its end is ignored.
    bool skip() {
        if (!skipping() && expected_ != Slot::ignored) return false;
        ++skipDepth_;
        return true;
    }
    bool unskip() {
        if (--skipDepth_ == 0) return next();
        return true;
    }
    // A scalar: fine under an unknown member, wrong anywhere else.
    bool skippedValue() {
        if (skipping()) return true;
        return expected_ == Slot::ignored && next();
    }
    bool number(double value) {
        if (skipping()) return true;
        switch (expected_) {
            case Slot::duration:
                transcript.duration = value;
                hasDuration_ = true;
                return next();
            case Slot::start:
                word_.start = value;
                wordHas_ |= hasStart;
                return next();
            case Slot::end:
                word_.end = value;
                wordHas_ |= hasEnd;
                return next();
            case Slot::ignored:
                return next();
            default:
                return false;
        }
    }
    // After a member's value: the next key of the same object.
    bool next() {
        switch (expected_) {
            case Slot::locale:
            case Slot::words:
            case Slot::duration:
                expected_ = Slot::rootKey;
                return true;
            case Slot::text:
            case Slot::start:
            case Slot::end:
                expected_ = Slot::wordKey;
                return true;
            case Slot::ignored:
                // An unknown member of the root or of a word.
                expected_ = inWord_ ? Slot::wordKey : Slot::rootKey;
                return true;
            default:
                return false;
        }
    }
    Slot expected_ = Slot::root;
    int skipDepth_ = 0;
    bool inWord_ = false;  // between a word's braces
    TranscriptWord word_;
    int wordHas_ = 0;
    bool hasLocale_ = false, hasWords_ = false, hasDuration_ = false, done_ = false;
};

}  // namespace

std::optional<Transcript> readTranscriptJson(std::string_view text) {
    TranscriptHandler handler;
    try {
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &handler)) return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!handler.complete()) return std::nullopt;
    return std::move(handler.transcript);
}

}  // namespace pelmora
