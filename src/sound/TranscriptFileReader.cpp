#include "sound/TranscriptFileReader.h"

#include <nlohmann/json.hpp>

#include "model/JsonDepth.h"

namespace pelmora {

namespace {

// Events of the JSON parser folded into a Transcript. As in the model's coder, a member named
// twice counts by its last value: a value of the wrong type only marks its member as unusable,
// and a later value of the same name can make it usable again. What breaks the document itself
// (a root that is no object, nesting past the depth limit) stops the parse.
class TranscriptHandler : public nlohmann::json_sax<nlohmann::json> {
public:
    Transcript transcript;

    bool complete() const {
        return done_ && locale_ == Got::good && words_ == Got::good && duration_ == Got::good;
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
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
                locale_ = Got::good;
                return afterMember();
            case Slot::text:
                word_.text = std::move(value);
                text_ = Got::good;
                return afterMember();
            default:
                return scalar();
        }
    }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        if (!deeper()) return false;
        if (skipping()) return skip(resume_);
        switch (expected_) {
            case Slot::root:
                expected_ = Slot::rootKey;
                return true;
            case Slot::word:
                word_ = TranscriptWord();
                text_ = start_ = end_ = Got::none;
                inWord_ = true;
                expected_ = Slot::wordKey;
                return true;
            default:
                return unusableContainer();
        }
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
        --depth_;
        if (skipping()) return unskip();
        if (expected_ == Slot::rootKey) {
            done_ = true;
            expected_ = Slot::finished;
            return true;
        }
        if (expected_ == Slot::wordKey) {
            if (text_ == Got::good && start_ == Got::good && end_ == Got::good)
                pending_.push_back(std::move(word_));
            else
                pendingUsable_ = false;
            inWord_ = false;
            expected_ = Slot::word;
            return true;
        }
        return false;
    }
    bool start_array(std::size_t) override {
        if (!deeper()) return false;
        if (skipping()) return skip(resume_);
        if (expected_ != Slot::words) return unusableContainer();
        pending_.clear();
        pendingUsable_ = true;
        expected_ = Slot::word;
        return true;
    }
    bool end_array() override {
        --depth_;
        if (skipping()) return unskip();
        if (expected_ != Slot::word) return false;
        if (pendingUsable_) {
            transcript.words = std::move(pending_);
            words_ = Got::good;
        } else {
            words_ = Got::bad;
        }
        pending_.clear();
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
    // A member's state by its last value so far.
    enum class Got { none, good, bad };

    bool skipping() const { return skipDepth_ > 0; }
    // Nesting as the model's parser counts it: one level past its limit refuses the document.
    bool deeper() { return ++depth_ <= json::maxDepth; }
    // A container whose contents do not matter: everything up to its end is passed over, then
    // reading goes on at `resume`.
    bool skip(Slot resume) {
        if (skipDepth_++ == 0) resume_ = resume;
        return true;
    }
    bool unskip() {
        if (--skipDepth_ == 0) expected_ = resume_;
        return true;
    }
    // Where reading goes on after the value of a member.
    Slot memberEnd() const { return inWord_ ? Slot::wordKey : Slot::rootKey; }
    bool afterMember() {
        expected_ = memberEnd();
        return true;
    }
    // Marks the member (or the word list's element) that expected something else as unusable.
    bool markUnusable() {
        switch (expected_) {
            case Slot::locale: locale_ = Got::bad; return true;
            case Slot::words: words_ = Got::bad; return true;
            case Slot::duration: duration_ = Got::bad; return true;
            case Slot::text: text_ = Got::bad; return true;
            case Slot::start: start_ = Got::bad; return true;
            case Slot::end: end_ = Got::bad; return true;
            case Slot::word: pendingUsable_ = false; return true;
            case Slot::ignored: return true;
            default: return false;  // the root, or a value where none can stand
        }
    }
    bool unusableContainer() {
        const Slot at = expected_;
        if (!markUnusable()) return false;
        return skip(at == Slot::word ? Slot::word : memberEnd());
    }
    bool scalar() {
        if (skipping()) return true;
        if (!markUnusable()) return false;
        if (expected_ != Slot::word) expected_ = memberEnd();
        return true;
    }
    bool number(double value) {
        if (skipping()) return true;
        switch (expected_) {
            case Slot::duration:
                transcript.duration = value;
                duration_ = Got::good;
                return afterMember();
            case Slot::start:
                word_.start = value;
                start_ = Got::good;
                return afterMember();
            case Slot::end:
                word_.end = value;
                end_ = Got::good;
                return afterMember();
            default:
                return scalar();
        }
    }

    Slot expected_ = Slot::root;
    Slot resume_ = Slot::root;
    int skipDepth_ = 0;
    int depth_ = 0;
    bool inWord_ = false;  // between a word's braces
    TranscriptWord word_;
    Got text_ = Got::none, start_ = Got::none, end_ = Got::none;
    // The words of the list being read, and whether every element so far is a usable word.
    std::vector<TranscriptWord> pending_;
    bool pendingUsable_ = true;
    Got locale_ = Got::none, words_ = Got::none, duration_ = Got::none;
    bool done_ = false;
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
