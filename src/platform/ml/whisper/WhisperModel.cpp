/*
 * Turns 16 kHz samples into timed words. WhisperModel::load fills a Parts, which later calls read
 * without changing. transcribe walks the samples in windows of up to 30 s: it encodes a window
 * into a session, decodes tokens under Parts::applyRules, retrying at higher temperatures while
 * the result looks poor, and cuts them at timestamp pairs. splitWords groups the tokens, and the
 * words are placed by attention or evenly and then trimmed to the sound. The session has to
 * outlive the decoding, as the alignment asks it for attention too. Tokens and word ends decide
 * where the next window starts.
 */
#include "platform/ml/whisper/WhisperModel.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "platform/ml/BpeTokenizer.h"
#include "platform/ml/ModelConfig.h"
#include "platform/ml/whisper/WhisperAlignment.h"
#include "platform/ml/whisper/WhisperFeatures.h"
#include "platform/ml/whisper/WhisperNetwork.h"

namespace pelmora::ml {

namespace {

// Marks a token as forbidden: logSoftmax keeps it at minus infinity and leaves it out of the sum,
// and sampling gives it no weight.
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();
constexpr double kCompressionLimit = 2.4;
constexpr double kLogProbabilityLimit = -1.0;
constexpr double kNoSpeechLimit = 0.6;
// Tried in this order by transcribe until a result passes. The leading 0 selects beam search or
// the likeliest token; the others draw at random.
constexpr std::array<double, 6> kTemperatures = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
// Quieter than this below the window's loud speech, a 10 ms frame counts as a pause.
constexpr double kPauseDecibels = 35.0;
constexpr double kSilenceFloor = 1e-4;  // RMS of digital near-silence
constexpr double kNoiseMarginDecibels = 15.0;  // speech stands this far above the noise
constexpr double kSpeechRangeDecibels = 25.0;  // speech spans this far below its loudest
constexpr long kPauseFrames = 15;  // 0.15 s of silence is a pause between words

// Languages written without spaces between words.
bool isUnspaced(const std::string& language) {
    static const std::set<std::string> unspaced = {"zh", "ja", "th", "lo", "my", "yue"};
    return unspaced.count(language) > 0;
}

// False for empty or blank text, as at least one punctuation byte is needed. The cast keeps bytes
// from 0x80 up from reaching ispunct as negative values, which it doesn't accept.
bool isPunctuationOnly(std::string_view text) {
    bool any = false;
    for (const char c : text) {
        if (c == ' ') continue;
        if (!std::ispunct(static_cast<unsigned char>(c))) return false;
        any = true;
    }
    return any;
}

std::string trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// Whether the bytes end on a whole UTF-8 character.
bool endsWhole(const std::string& bytes) {
    // Steps back over the trailing continuation bytes to the lead byte and compares their number
    // with what that byte calls for. For é, the bytes C3 A9, C3 alone needs one and has none, so
    // the answer is false; with A9 it is true.
    std::size_t i = bytes.size();
    int continuation = 0;
    while (i > 0 && (static_cast<unsigned char>(bytes[i - 1]) & 0xC0) == 0x80 && continuation < 4) {
        --i;
        ++continuation;
    }
    if (i == 0) return continuation == 0;
    const auto lead = static_cast<unsigned char>(bytes[i - 1]);
    int needed = 0;
    if (lead < 0x80) needed = 0;
    else if ((lead & 0xE0) == 0xC0) needed = 1;
    else if ((lead & 0xF0) == 0xE0) needed = 2;
    else if ((lead & 0xF8) == 0xF0) needed = 3;
    else return true;  // not UTF-8: nothing to wait for
    return continuation >= needed;
}

// Subtracts the top logit before exponentiating, so large logits don't overflow, and adds it back
// in logSum. Logits {2, 2, -inf} give a sum of 2 and a logSum of 2.69, hence -0.69, -0.69 and
// -inf. If all are forbidden, all stay so.
std::vector<float> logSoftmax(const std::vector<float>& logits) {
    float top = kNegativeInfinity;
    for (const float v : logits) top = std::max(top, v);
    double sum = 0;
    for (const float v : logits) {
        if (v != kNegativeInfinity) sum += std::exp(double(v) - top);
    }
    const double logSum = top + std::log(sum);
    std::vector<float> out(logits.size());
    for (std::size_t i = 0; i < logits.size(); ++i) {
        out[i] = logits[i] == kNegativeInfinity ? kNegativeInfinity
                                                : static_cast<float>(logits[i] - logSum);
    }
    return out;
}

// The outcome of one decoding attempt, by which transcribe judges whether to try again. The
// log-probability sum includes the end token where one was decoded, although tokens leaves it out.
struct Decoded {
    std::vector<int> tokens;  // sampled, without the end token
    // Runs parallel to tokens. The values are taken after the rules but before the temperature is
    // applied.
    std::vector<float> probabilities;
    double sumLogProbability = 0;
    double averageLogProbability = 0;
    double noSpeechProbability = 0;
    double compressionRatio = 0;
    double temperature = 0;
};

}  // namespace

// What load reads from the folder, together with the decoding that needs it. load makes sure that
// endOfText < timestampBegin < vocabulary; ids below endOfText are treated as text, and ids from
// timestampBegin on as times.
struct WhisperModel::Parts {
    std::unique_ptr<WhisperNetwork> network;
    std::unique_ptr<BpeTokenizer> tokenizer;
    std::map<std::string, int> languageTokens;  // "en" → id
    int startOfTranscript = 0;
    int endOfText = 0;
    // -1 means that the model names no such task token, and the prompt then goes without it.
    int transcribe = -1;
    int noTimestamps = 0;
    int timestampBegin = 0;
    // -1 leaves the no-speech probability at 0, so the silence tests in transcribe don't fire.
    int noSpeech = -1;
    // Counted in timestamp steps of 0.02 s, so 50 lets the first timestamp lie at most 1.0 s into
    // the window.
    int maxInitialTimestamp = 50;
    std::vector<int> suppress;
    std::vector<int> beginSuppress;
    std::vector<std::pair<int, int>> alignmentHeads;

    // Gives start token, language and task, such as {start, en, transcribe}. A model without
    // language tokens gets the start token alone, and an unknown language falls back to the first
    // code in the map's order. The no-timestamps token is left out, so that the decoder emits the
    // times transcribe cuts at.
    std::vector<int> prompt(const std::string& language) const {
        std::vector<int> out = {startOfTranscript};
        if (!languageTokens.empty()) {
            const auto found = languageTokens.find(language);
            out.push_back(found != languageTokens.end() ? found->second
                                                        : languageTokens.begin()->second);
            if (transcribe >= 0) out.push_back(transcribe);
        }
        return out;
    }

    // Forbids tokens in place, judging by what has been sampled so far, so that the output runs
    // time, text, time, time, text, time. It has to see the next token's logits before logSoftmax
    // and the choice, and sampled must hold the timestamps as well as the text.
    void applyRules(std::vector<float>& logits, const std::vector<int>& sampled) const {
        for (const int id : suppress) logits[static_cast<std::size_t>(id)] = kNegativeInfinity;
        // Every special token but the end of text (language, task, no-timestamps…).
        for (int id = endOfText + 1; id < timestampBegin; ++id) {
            logits[static_cast<std::size_t>(id)] = kNegativeInfinity;
        }
        if (sampled.empty()) {
            for (const int id : beginSuppress) logits[static_cast<std::size_t>(id)] = kNegativeInfinity;
        }
        const auto vocabulary = static_cast<int>(logits.size());
        const bool last = !sampled.empty() && sampled.back() >= timestampBegin;
        // A lone first timestamp counts as a closed pair. With T for a timestamp, after {T0} or
        // {T0, a, T5, T5} further timestamps are forbidden, while after {T0, a, T5} text is.
        const bool penultimate = sampled.size() < 2 || sampled[sampled.size() - 2] >= timestampBegin;
        if (last) {
            if (penultimate) {  // a pair just closed: text must follow
                for (int id = timestampBegin; id < vocabulary; ++id) logits[id] = kNegativeInfinity;
            } else {  // a segment's text ended: a timestamp or the end must follow
                for (int id = 0; id < endOfText; ++id) logits[id] = kNegativeInfinity;
            }
        }
        int lastTimestamp = -1;
        for (const int id : sampled) {
            if (id >= timestampBegin) lastTimestamp = id;
        }
        // After {T0, a, T5} the next segment's opening stamp may repeat T5; after {T0, a, T5, T5,
        // b} the closing one can't come before T6.
        if (lastTimestamp >= 0) {
            // Never backwards, and a segment of at least one step (no endless loop in place).
            const int from = (last && !penultimate) ? lastTimestamp : lastTimestamp + 1;
            for (int id = timestampBegin; id < std::min(from, vocabulary); ++id) {
                logits[id] = kNegativeInfinity;
            }
        }
        // The first token has to be a timestamp at most maxInitialTimestamp steps in. This also
        // rules out ending at once, as endOfText lies below timestampBegin.
        if (sampled.empty()) {
            for (int id = 0; id < timestampBegin; ++id) logits[id] = kNegativeInfinity;
            for (int id = timestampBegin + maxInitialTimestamp + 1; id < vocabulary; ++id) {
                logits[id] = kNegativeInfinity;
            }
        }
        // When time is more likely than any single text token, it must be time.
        const std::vector<float> logProbabilities = logSoftmax(logits);
        // The timestamps are summed because they split one decision among many tokens. Times of
        // 0.2 and 0.15 together beat a best text token of 0.3, though neither does alone, and the
        // text is then forbidden.
        double timeSum = 0;
        float timeTop = kNegativeInfinity;
        for (int id = timestampBegin; id < vocabulary; ++id) timeTop = std::max(timeTop, logProbabilities[id]);
        // When the rules have forbidden the timestamps there is nothing to sum, and the text stays
        // as it is.
        if (timeTop != kNegativeInfinity) {
            for (int id = timestampBegin; id < vocabulary; ++id) {
                if (logProbabilities[id] != kNegativeInfinity) timeSum += std::exp(logProbabilities[id] - timeTop);
            }
            const double timeLog = timeTop + std::log(timeSum);
            float textTop = kNegativeInfinity;
            for (int id = 0; id < timestampBegin; ++id) textTop = std::max(textTop, logProbabilities[id]);
            if (timeLog > textTop) {
                for (int id = 0; id < timestampBegin; ++id) logits[id] = kNegativeInfinity;
            }
        }
    }

    // Feeds the prompt from a fresh start; answers the logits after its last token, and keeps
    // the chance of no speech read at the start-of-transcript position in `out`.
    std::vector<float> feedPrompt(WhisperSession& session, const std::vector<int>& start,
                                  Decoded& out) const {
        // The attempts at one window share the session, so the tokens of the previous attempt have
        // to be dropped first.
        session.restart();
        const std::vector<float> first = session.feed(start);
        const auto vocabulary = static_cast<std::size_t>(tokenizer->size());
        // feed answers one row of logits for each token fed, so this is the length of a row. Token
        // ids index the rows, hence the refusal of rows shorter than the tokenizer's vocabulary.
        const std::size_t width = first.size() / start.size();
        if (width < vocabulary) throw ModelError("The speech model's vocabulary is too small");
        if (noSpeech >= 0) {
            // Taken from the raw first row; the rules are applied later, to the last row, which is
            // what the caller gets.
            std::vector<float> row(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(width));
            out.noSpeechProbability = std::exp(logSoftmax(row)[static_cast<std::size_t>(noSpeech)]);
        }
        return std::vector<float>(first.end() - static_cast<std::ptrdiff_t>(width), first.end());
    }

    // Chooses one token at a time and feeds it back for the next logits, until the end token or
    // the limit. At temperature 0 it takes the likeliest token; above that it draws from random,
    // whose state carries over from attempt to attempt. Throws when cancel is set.
    Decoded decode(WhisperSession& session, const std::vector<int>& start, double temperature,
                   std::mt19937& random, const std::atomic<bool>* cancel) const {
        Decoded out;
        out.temperature = temperature;
        std::vector<float> logits = feedPrompt(session, start, out);
        // At most 224 tokens, fewer if the prompt leaves less room in 448. A prompt of 3 leaves
        // 444, so 224 applies.
        const int limit = std::min<int>(224, 448 - static_cast<int>(start.size()) - 1);
        double sum = 0;
        for (int step = 0; step < limit; ++step) {
            if (cancel && cancel->load()) throw std::runtime_error("Cancelled");
            applyRules(logits, out.tokens);
            const std::vector<float> logProbabilities = logSoftmax(logits);
            int next = 0;
            if (temperature <= 0) {
                next = static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin());
            } else {
                std::vector<double> weights(logits.size());
                for (std::size_t i = 0; i < logits.size(); ++i) {
                    // Dividing the logarithm by the temperature raises the probability to the
                    // power 1 / temperature. At 0.5, probabilities of 0.4 and 0.2 become 0.16 and
                    // 0.04, a lead of 4 to 1 instead of 2 to 1. discrete_distribution scales the
                    // weights itself.
                    weights[i] = logits[i] == kNegativeInfinity
                                     ? 0.0
                                     : std::exp(double(logProbabilities[i]) / temperature);
                }
                std::discrete_distribution<int> pick(weights.begin(), weights.end());
                next = pick(random);
            }
            // Added before the end check so that the end token counts too, hence the extra 1 in
            // the average's divisor.
            sum += logProbabilities[static_cast<std::size_t>(next)];
            if (next == endOfText) break;
            out.tokens.push_back(next);
            out.probabilities.push_back(std::exp(logProbabilities[static_cast<std::size_t>(next)]));
            const int one[1] = {next};
            logits = session.feed(one);
        }
        out.sumLogProbability = sum;
        out.averageLogProbability = sum / double(out.tokens.size() + 1);
        std::vector<int> text;
        // Timestamps are kept out of the ratio, which is meant to measure repetition in the
        // wording.
        for (const int id : out.tokens) {
            if (id < endOfText) text.push_back(id);
        }
        out.compressionRatio = compressionRatio(tokenizer->decode(text));
        return out;
    }

    // Beam search at temperature 0, as OpenAI decodes: each step extends every live beam by
    // its likeliest tokens, keeps the `size` best extensions that don't end, and sets aside
    // those that do, until `size` have ended; the winner has the highest log-probability per
    // token.
    Decoded decodeBeams(WhisperSession& session, const std::vector<int>& start, int size,
                        const std::atomic<bool>* cancel) const {
        // sum adds up the log-probabilities of the beam's tokens and, once the beam has ended, of
        // the end token as well.
        struct Beam {
            std::vector<int> tokens;
            std::vector<float> probabilities;
            double sum = 0;
        };
        struct Candidate {
            int beam;
            int token;
            double score;
            float logProbability;
        };
        Decoded out;
        // All beams start as the one prompt: the first step extends it alone.
        std::vector<float> rows = feedPrompt(session, start, out);
        // rows holds a single row here and one for each live beam after feedBeams, in the order of
        // live; width stays the length of one row.
        const std::size_t width = rows.size();
        std::vector<Beam> live(1);
        std::vector<Beam> finished;
        std::vector<Candidate> candidates;
        std::vector<int> order(width);
        std::vector<int> sources, next;
        std::vector<float> logits(width);
        const int limit = std::min<int>(224, 448 - static_cast<int>(start.size()) - 1);
        // One more than size, because one of a beam's choices can be the end token: with size 5,
        // six different choices include at least five that go on.
        const auto perBeam = static_cast<std::size_t>(size) + 1;
        for (int step = 0; step < limit && !live.empty(); ++step) {
            if (cancel && cancel->load()) throw std::runtime_error("Cancelled");
            candidates.clear();
            for (std::size_t b = 0; b < live.size(); ++b) {
                // applyRules changes its input and depends on the beam's own tokens, so it works
                // on a copy of that beam's row.
                std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(b * width), width, logits.begin());
                applyRules(logits, live[b].tokens);
                const std::vector<float> logProbabilities = logSoftmax(logits);
                for (std::size_t i = 0; i < width; ++i) order[i] = static_cast<int>(i);
                // Puts just the perBeam best tokens in order at the front; ranking the whole
                // vocabulary at each step would be wasted work.
                std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(perBeam),
                                  order.end(), [&](int x, int y) {
                                      return logProbabilities[static_cast<std::size_t>(x)] >
                                             logProbabilities[static_cast<std::size_t>(y)];
                                  });
                for (std::size_t k = 0; k < perBeam; ++k) {
                    const float lp = logProbabilities[static_cast<std::size_t>(order[k])];
                    // The order is descending, so the first forbidden token ends this beam's
                    // choices.
                    if (lp == kNegativeInfinity) break;
                    candidates.push_back({static_cast<int>(b), order[k], live[b].sum + lp, lp});
                }
            }
            // From here the extensions of all beams compete together: one beam may supply several
            // survivors and another none.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
            std::vector<Beam> kept;
            sources.clear();
            next.clear();
            for (const Candidate& c : candidates) {
                if (kept.size() == static_cast<std::size_t>(size)) break;
                // A copy, since several candidates can extend the same beam.
                Beam beam = live[static_cast<std::size_t>(c.beam)];
                beam.sum = c.score;
                // An ended beam takes no place among the kept ones. With size 2 and the candidates
                // A+end at -1.2, A+x at -1.6 and B+y at -1.9, A is set aside while A+x and B+y go
                // on.
                if (c.token == endOfText) {
                    if (finished.size() < static_cast<std::size_t>(size)) finished.push_back(std::move(beam));
                    continue;
                }
                beam.tokens.push_back(c.token);
                beam.probabilities.push_back(std::exp(c.logProbability));
                kept.push_back(std::move(beam));
                // sources and next grow in step with kept: entry i names the old beam that new
                // beam i continues and the token to feed it.
                sources.push_back(c.beam);
                next.push_back(c.token);
            }
            live = std::move(kept);
            if (finished.size() >= static_cast<std::size_t>(size) || live.empty()) break;
            // Nothing would read the logits after the last step, so they aren't computed.
            if (step + 1 == limit) break;
            // The session's beams have to be rearranged to match live before the new tokens are
            // fed; otherwise a token would follow another beam's history.
            session.reorder(sources);
            session.feedBeams(next, rows);
        }
        // Beams still going when the text ran out count as ended there.
        std::stable_sort(live.begin(), live.end(), [](const Beam& x, const Beam& y) { return x.sum > y.sum; });
        for (Beam& beam : live) {
            if (finished.size() >= static_cast<std::size_t>(size)) break;
            finished.push_back(std::move(beam));
        }
        // Dividing by the length keeps longer texts from losing just for being long: -4 over 8
        // tokens ranks at -0.5, ahead of -3 over 5 at -0.6. max covers a beam that ended without a
        // token.
        const auto rank = [](const Beam& beam) {
            return beam.sum / double(std::max<std::size_t>(1, beam.tokens.size()));
        };
        // Points into finished, which must not change while best is in use. The strict comparison
        // keeps the earlier beam on a tie.
        const Beam* best = nullptr;
        for (const Beam& beam : finished) {
            if (!best || rank(beam) > rank(*best)) best = &beam;
        }
        if (best) {
            out.tokens = best->tokens;
            out.probabilities = best->probabilities;
            out.sumLogProbability = best->sum;
        }
        out.averageLogProbability = out.sumLogProbability / double(out.tokens.size() + 1);
        std::vector<int> text;
        for (const int id : out.tokens) {
            if (id < endOfText) text.push_back(id);
        }
        out.compressionRatio = compressionRatio(tokenizer->decode(text));
        return out;
    }

    // Words of a window's text tokens, with their token ranges.
    struct WordTokens {
        std::string text;
        std::size_t first = 0;  // index into the text tokens
        std::size_t count = 0;
    };

    // Groups tokens into words whose ranges follow one another and cover text without gaps;
    // transcribe relies on this to look up probabilities and alignment rows. Tokens are first
    // joined into whole characters and then split at spaces, or kept piece by piece for unspaced
    // languages. The pieces " Hel", "lo", "," and " you" give " Hello," and " you".
    std::vector<WordTokens> splitWords(const std::vector<int>& text, const std::string& language) const {
        // Pieces that end on whole characters.
        std::vector<WordTokens> pieces;
        std::string bytes;
        std::size_t first = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            bytes += tokenizer->tokenBytes(text[i]);
            // The last token closes its piece even in the middle of a character, so that no token
            // is lost.
            if (endsWhole(bytes) || i + 1 == text.size()) {
                pieces.push_back({bytes, first, i + 1 - first});
                bytes.clear();
                first = i + 1;
            }
        }
        if (isUnspaced(language)) {
            std::vector<WordTokens> words;
            for (WordTokens& piece : pieces) {
                // Punctuation joins the word before it and takes its tokens along; with no word
                // before it, it stands alone.
                if (isPunctuationOnly(piece.text) && !words.empty()) {
                    words.back().text += piece.text;
                    words.back().count += piece.count;
                } else {
                    words.push_back(std::move(piece));
                }
            }
            return words;
        }
        std::vector<WordTokens> words;
        for (WordTokens& piece : pieces) {
            const bool space = !piece.text.empty() && piece.text.front() == ' ';
            const bool punctuation = isPunctuationOnly(piece.text) && !space;
            // A leading space opens a new word even for a lone mark such as " (", which the merge
            // below then hands on.
            if (words.empty() || (space && !punctuation)) {
                words.push_back(std::move(piece));
            } else {
                words.back().text += piece.text;
                words.back().count += piece.count;
            }
        }
        // Opening punctuation standing alone ("(", "¿") joins the word after it.
        std::vector<WordTokens> merged;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (isPunctuationOnly(words[i].text) && i + 1 < words.size()) {
                // Drops the space between the two but keeps the one before the mark: " (" and "
                // yes" become " (yes". The next word takes over the token range, and is itself
                // passed on if it is still punctuation only.
                words[i + 1].text = words[i].text + words[i + 1].text.substr(
                    words[i + 1].text.front() == ' ' ? 1 : 0);
                words[i + 1].first = words[i].first;
                words[i + 1].count += words[i].count;
                continue;
            }
            merged.push_back(std::move(words[i]));
        }
        return merged;
    }
};

// The constructor and destructor stand below Parts because a unique_ptr<Parts> can be destroyed
// only where the full type is known.
WhisperModel::WhisperModel(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
WhisperModel::~WhisperModel() = default;

// Reads the settings, tokenizer and network, then checks the special token ids against the
// network's vocabulary, which is why the network is loaded before they are read. Throws ModelError
// when there is no room for timestamps or the tokenizer has more tokens than the network.
std::shared_ptr<const WhisperModel> WhisperModel::load(const std::filesystem::path& folder) {
    auto parts = std::make_unique<Parts>();
    const ModelConfig generation = ModelConfig::load(folder / "generation_config.json");
    parts->tokenizer = std::make_unique<BpeTokenizer>(BpeTokenizer::fromFolder(folder));
    parts->network = std::make_unique<WhisperNetwork>(folder);
    const BpeTokenizer& tokenizer = *parts->tokenizer;
    const int vocabulary = parts->network->dimensions().vocabulary;
    auto token = [&](const std::string& key) {
        const std::int64_t id = generation.integer(key);
        if (id < 0 || id >= vocabulary) generation.fail(key, "names a token outside the model");
        return static_cast<int>(id);
    };
    parts->startOfTranscript = token("decoder_start_token_id");
    parts->endOfText = token("eos_token_id");
    parts->noTimestamps = token("no_timestamps_token_id");
    // The timestamps are taken to follow the no-timestamps token directly, so id timestampBegin +
    // n stands for n × 0.02 s into the window.
    parts->timestampBegin = parts->noTimestamps + 1;
    // applyRules loops between these bounds and transcribe sorts text from times by them, so their
    // order has to hold.
    if (parts->timestampBegin >= vocabulary || parts->endOfText >= parts->timestampBegin) {
        throw ModelError("The model file generation_config.json has no timestamp tokens");
    }
    parts->maxInitialTimestamp = static_cast<int>(generation.integer("max_initial_timestamp_index", 50));
    if (generation.has("lang_to_id") && generation.root()["lang_to_id"].is_object()) {
        for (auto& [name, id] : generation.root()["lang_to_id"].items()) {
            // Entries with an unusable id or name are passed over and don't fail the load.
            // "<|en|>" has 6 characters, so 2 are taken from index 2: "en".
            if (!id.is_number_integer() || id.get<int>() < 0 || id.get<int>() >= vocabulary) continue;
            if (name.size() > 4 && name.starts_with("<|") && name.ends_with("|>")) {
                parts->languageTokens[name.substr(2, name.size() - 4)] = id.get<int>();
            }
        }
    }
    if (generation.has("task_to_id") && generation.root()["task_to_id"].is_object()) {
        const auto& tasks = generation.root()["task_to_id"];
        if (tasks.contains("transcribe") && tasks["transcribe"].is_number_integer()) {
            parts->transcribe = tasks["transcribe"].get<int>();
        }
    }
    // Two names for the no-speech token are tried; the first that the tokenizer knows within the
    // vocabulary is taken.
    for (const char* name : {"<|nospeech|>", "<|nocaptions|>"}) {
        if (const auto id = tokenizer.tokenId(name); id && *id < vocabulary) {
            parts->noSpeech = *id;
            break;
        }
    }
    auto ids = [&](const std::string& key) {
        std::vector<int> out;
        // Ids outside the vocabulary are dropped here because applyRules uses these lists as
        // indices without a check.
        for (const std::int64_t id : generation.integers(key)) {
            if (id >= 0 && id < vocabulary) out.push_back(static_cast<int>(id));
        }
        return out;
    };
    parts->suppress = ids("suppress_tokens");
    parts->beginSuppress = ids("begin_suppress_tokens");
    for (const auto& [layer, head] : generation.integerPairs("alignment_heads")) {
        parts->alignmentHeads.emplace_back(static_cast<int>(layer), static_cast<int>(head));
    }
    if (parts->alignmentHeads.empty()) {
        // Without named heads, the upper half of the decoder's layers, as OpenAI does.
        const WhisperDimensions& d = parts->network->dimensions();
        // With 4 layers of 6 heads, layers 2 and 3 give 12 pairs.
        for (int l = d.decoderLayers / 2; l < d.decoderLayers; ++l) {
            for (int h = 0; h < d.decoderHeads; ++h) parts->alignmentHeads.emplace_back(l, h);
        }
    }
    if (tokenizer.size() > vocabulary) {
        throw ModelError("The model's tokenizer has more tokens than its weights");
    }
    return std::shared_ptr<const WhisperModel>(new WhisperModel(std::move(parts)));
}

std::vector<std::string> WhisperModel::languages() const {
    std::vector<std::string> out;
    for (const auto& entry : parts_->languageTokens) out.push_back(entry.first);
    return out;
}

// A model without language tokens is taken to speak English alone, in line with what
// detectLanguages answers for it.
bool WhisperModel::speaks(const std::string& language) const {
    if (parts_->languageTokens.empty()) return language == "en";
    return parts_->languageTokens.count(language) > 0;
}

// Encodes at most the first 30 s, feeds the start token alone and reads the logits for the token
// after it, where the language would stand. The softmax covers just the language tokens, so their
// weights sum to 1, and the likeliest comes first. Without language tokens the answer is English
// at 1.0 and the network isn't run.
std::vector<std::pair<std::string, double>> WhisperModel::detectLanguages(
    std::span<const float> samples) const {
    const Parts& p = *parts_;
    std::vector<std::pair<std::string, double>> out;
    if (p.languageTokens.empty()) return {{"en", 1.0}};
    const auto session = p.network->encode(
        p.network->logMel(samples.first(std::min<std::size_t>(samples.size(), kWhisperWindowSamples))));
    const int start[1] = {p.startOfTranscript};
    const std::vector<float> logits = session->feed(start);
    float top = kNegativeInfinity;
    for (const auto& [language, id] : p.languageTokens) top = std::max(top, logits[static_cast<std::size_t>(id)]);
    double sum = 0;
    for (const auto& [language, id] : p.languageTokens) {
        const double weight = std::exp(double(logits[static_cast<std::size_t>(id)]) - top);
        out.emplace_back(language, weight);
        sum += weight;
    }
    for (auto& entry : out) entry.second /= sum;
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

// Returns the words with times counted from the start of the samples, and a report for each window
// decoded. An empty or unknown language is replaced by the one detected. A pass of the loop that
// doesn't end it moves seek on by at least one frame, so the loop terminates. Throws when cancel
// is set.
WhisperResult WhisperModel::transcribe(std::span<const float> samples,
                                       const WhisperOptions& options) const {
    const Parts& p = *parts_;
    WhisperResult result;
    result.language = options.language;
    if (result.language.empty() || !speaks(result.language)) {
        const auto detected = detectLanguages(samples);
        result.language = detected.empty() ? "en" : detected.front().first;
    }
    const std::vector<int> start = p.prompt(result.language);
    // Rounds up so that a partial last frame counts: 161 samples make 2 frames.
    const int totalFrames = static_cast<int>((samples.size() + kWhisperHop - 1) / kWhisperHop);
    // The seed is fixed, so a repeated call starts from the same random sequence, whose state then
    // runs on from window to window.
    std::mt19937 random(12345);
    int seek = 0;
    while (seek < totalFrames) {
        if (options.cancel && options.cancel->load()) throw std::runtime_error("Cancelled");
        const int segmentFrames = std::min(kWhisperWindowFrames, totalFrames - seek);
        const std::size_t offset = static_cast<std::size_t>(seek) * kWhisperHop;
        // The length is clipped to the samples left, as the last frame may be partial.
        const std::span<const float> window = samples.subspan(
            offset, std::min<std::size_t>(samples.size() - offset,
                                          static_cast<std::size_t>(segmentFrames) * kWhisperHop));
        const double windowStart = seek * kWhisperFrameSeconds;
        // A sliver at the end (under 0.1 s) holds no word.
        if (segmentFrames < 10) break;
        // One encoding serves the decoding attempts and, later, the word alignment.
        const auto session = p.network->encode(p.network->logMel(window));
        Decoded decoded;
        // Goes on to the next temperature while the text repeats itself, seen as high compression,
        // or is unlikely. A window that looks silent isn't retried, and after the last temperature
        // the result stands whether it passed or not.
        for (const double temperature : kTemperatures) {
            decoded = temperature <= 0 && options.beamSize > 1
                          ? p.decodeBeams(*session, start, options.beamSize, options.cancel)
                          : p.decode(*session, start, temperature, random, options.cancel);
            const bool silent = decoded.noSpeechProbability > kNoSpeechLimit &&
                                decoded.averageLogProbability < kLogProbabilityLimit;
            const bool fallback = decoded.compressionRatio > kCompressionLimit ||
                                  decoded.averageLogProbability < kLogProbabilityLimit;
            if (silent || !fallback) break;
        }
        WhisperWindowReport report{windowStart, decoded.temperature, decoded.averageLogProbability,
                                   decoded.compressionRatio, decoded.noSpeechProbability, false};
        if (decoded.noSpeechProbability > kNoSpeechLimit &&
            decoded.averageLogProbability < kLogProbabilityLimit) {
            report.silent = true;
            result.windows.push_back(report);
            seek += segmentFrames;
            continue;
        }
        result.windows.push_back(report);

        // Segments between timestamp pairs; the next window starts at the last closed one.
        const std::vector<int>& tokens = decoded.tokens;
        const auto isTime = [&](std::size_t i) { return tokens[i] >= p.timestampBegin; };
        // Text followed by one closing timestamp is read as speech that finished within the
        // window, so the whole window counts as done even if it holds pairs.
        const bool singleEnding = tokens.size() >= 2 && !isTime(tokens.size() - 2) &&
                                  isTime(tokens.size() - 1);
        std::vector<std::size_t> cuts;
        // A cut is the index of a pair's second timestamp, where the next segment opens.
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            if (isTime(i - 1) && isTime(i)) cuts.push_back(i);
        }
        int advance = segmentFrames;
        if (!cuts.empty() && !singleEnding) {
            // A timestamp step is two frames. For {T0, a, T100, T100, b} the cut is 3 and token 2
            // gives 100, so the window advances by 200 frames, 2 s, and b is left to the next
            // window. The lower bound of 1 keeps seek moving.
            const int lastTime = tokens[cuts.back() - 1] - p.timestampBegin;
            advance = std::clamp(lastTime * 2, 1, segmentFrames);
        }
        std::vector<int> text;
        std::vector<float> probabilities;
        // Text after the last closed segment is decoded again in the next window.
        const std::size_t textEnd = (!cuts.empty() && !singleEnding) ? cuts.back() : tokens.size();
        for (std::size_t i = 0; i < textEnd; ++i) {
            if (tokens[i] < p.endOfText) {
                text.push_back(tokens[i]);
                // Kept parallel to text, because the words' token ranges index both.
                probabilities.push_back(decoded.probabilities[i]);
            }
        }
        const double windowSeconds = advance * kWhisperFrameSeconds;
        const double contentSeconds = segmentFrames * kWhisperFrameSeconds;
        std::vector<Parts::WordTokens> words = p.splitWords(text, result.language);
        if (!words.empty()) {
            std::vector<double> starts(words.size()), ends(words.size());
            if (options.wordTimes) {
                // The chosen text goes through the decoder once more as one sequence: prompt,
                // no-timestamps token, text, end token. leading is the index of the first text
                // token in it.
                std::vector<int> sequence = start;
                sequence.push_back(p.noTimestamps);
                const std::size_t leading = sequence.size();
                sequence.insert(sequence.end(), text.begin(), text.end());
                sequence.push_back(p.endOfText);
                const std::vector<float> scores = session->crossAttention(sequence, p.alignmentHeads);
                // Two frames make one encoder position, so a full window of 3000 frames has 1500
                // and a shorter one leaves out the positions past its audio.
                const int positions = std::max(1, segmentFrames / 2);
                const int rows = static_cast<int>(sequence.size());
                std::vector<float> matrix = alignmentMatrix(
                    scores, static_cast<int>(p.alignmentHeads.size()), rows,
                    p.network->dimensions().audioPositions, positions);
                // The rows from the no-timestamps token to the last text token.
                const int first = static_cast<int>(leading) - 1;
                // Row r belongs to the token that predicts text token r, so one extra row tells
                // where the text ends. With a prompt of 3 and 4 text tokens, first is 3 and used
                // is 5: rows 3 to 7 out of 9.
                const int used = static_cast<int>(text.size()) + 1;
                std::vector<float> cost(static_cast<std::size_t>(used) * positions);
                for (int r = 0; r < used; ++r) {
                    for (int c = 0; c < positions; ++c) {
                        // Negated because the path seeks low cost, while the matrix is high where
                        // attention is strong.
                        cost[static_cast<std::size_t>(r) * positions + c] =
                            -matrix[static_cast<std::size_t>(first + r) * positions + c];
                    }
                }
                const std::vector<int> entries = rowEntries(timeWarpPath(cost, used, positions), used);
                for (std::size_t w = 0; w < words.size(); ++w) {
                    // For the last word this is text.size(), the extra row, so its end comes from
                    // the alignment too.
                    const std::size_t nextRow = words[w].first + words[w].count;
                    starts[w] = entries[words[w].first] * kWhisperPositionSeconds;
                    ends[w] = nextRow < entries.size() ? entries[nextRow] * kWhisperPositionSeconds
                                                       : contentSeconds;
                }
                // The alignment gives the silence after a sentence to the next sentence's first
                // word: a word after a sentence's end keeps only the last stretch of its span
                // that a word can last (twice the median word, as OpenAI's timing does).
                std::vector<double> lengths;
                for (std::size_t w = 0; w < words.size(); ++w) {
                    if (ends[w] > starts[w]) lengths.push_back(ends[w] - starts[w]);
                }
                if (!lengths.empty()) {
                    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2),
                                     lengths.end());
                    // The cap holds longest to 1.4 s. With a median of 0.3 s it is 0.6 s, so a
                    // word after a full stop that spans 5.0 to 8.0 starts at 7.4 instead.
                    const double longest = 2 * std::min(0.7, lengths[lengths.size() / 2]);
                    const auto endsSentence = [](const std::string& word) {
                        const std::string t = trimmed(word);
                        return !t.empty() && (t.back() == '.' || t.back() == '?' || t.back() == '!');
                    };
                    for (std::size_t w = 1; w < words.size(); ++w) {
                        if (ends[w] - starts[w] > longest && endsSentence(words[w - 1].text)) {
                            starts[w] = ends[w] - longest;
                        }
                    }
                }
            } else {
                // Without an alignment the words share the advanced part evenly: 4 words over 2 s
                // get 0.5 s each, before the trimming below.
                const double step = windowSeconds / double(words.size());
                for (std::size_t w = 0; w < words.size(); ++w) {
                    starts[w] = step * double(w);
                    ends[w] = step * double(w + 1);
                }
            }
            // Trim each word to its sound: a pause inside a word's span belongs to no word.
            std::vector<double> energy;
            const std::size_t frame = kWhisperHop;
            double loud = 0;
            // Takes the RMS of whole 10 ms frames. A partial frame at the end is left out, so
            // energy can be one entry shorter than segmentFrames.
            for (std::size_t i = 0; i + frame <= window.size(); i += frame) {
                double sum = 0;
                for (std::size_t k = 0; k < frame; ++k) sum += double(window[i + k]) * window[i + k];
                energy.push_back(std::sqrt(sum / double(frame)));
            }
            if (!energy.empty()) {
                std::vector<double> sorted = energy;
                // The 95th percentile instead of the maximum, so that a few loud clicks don't set
                // the level. Of 3000 frames it is the one at index 2850.
                std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 95 / 100),
                                 sorted.end());
                loud = sorted[sorted.size() * 95 / 100];
            }
            // The recording's own noise (its quietest tenth, digital silence aside) is no
            // speech either.
            double noise = 0;
            {
                std::vector<double> heard;
                for (const double e : energy) {
                    if (e > 1e-7) heard.push_back(e);
                }
                if (!heard.empty()) {
                    std::nth_element(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(heard.size() / 10),
                                     heard.end());
                    noise = heard[heard.size() / 10];
                }
            }
            // The noise bound never rises into speech: without any real noise (digital
            // silence between the words) the quietest tenth is itself speech.
            const double quiet = std::max(
                {kSilenceFloor, loud * std::pow(10.0, -kPauseDecibels / 20),
                 std::min(noise * std::pow(10.0, kNoiseMarginDecibels / 20),
                          loud * std::pow(10.0, -kSpeechRangeDecibels / 20))});
            // The result can equal the number of frames, one past the last; soundAt and voicedAt
            // check their range and answer false there.
            const auto frameAt = [&](double seconds) {
                return std::clamp<long>(std::lround(seconds / kWhisperFrameSeconds), 0,
                                        static_cast<long>(energy.size()));
            };
            // quiet is the highest of three bounds. With loud at 0.1 and noise at 0.0005 these are
            // 0.0001, 0.0018 and the lesser of 0.0028 and 0.0056, so a frame above 0.0028 is
            // sound.
            const auto soundAt = [&](long f) {
                return f >= 0 && f < static_cast<long>(energy.size()) && energy[static_cast<std::size_t>(f)] > quiet;
            };
            // Frames of speech: sound, with dips shorter than a pause bridged (stops and
            // fricatives inside words). A pause is silence of kPauseFrames or more.
            const auto frames = static_cast<long>(energy.size());
            std::vector<bool> voiced(energy.size(), false);
            for (long f = 0; f < frames; ++f) voiced[static_cast<std::size_t>(f)] = soundAt(f);
            for (long f = 0; f < frames;) {
                if (voiced[static_cast<std::size_t>(f)]) {
                    ++f;
                    continue;
                }
                long g = f;
                while (g < frames && !voiced[static_cast<std::size_t>(g)]) ++g;
                // A gap is filled only with sound on both sides, so silence at the window's edges
                // stays. A gap of 14 frames is bridged; one of 15 is a pause.
                if (f > 0 && g < frames && g - f < kPauseFrames) {
                    for (long k = f; k < g; ++k) voiced[static_cast<std::size_t>(k)] = true;
                }
                f = g;
            }
            const auto voicedAt = [&](long f) {
                return f >= 0 && f < frames && voiced[static_cast<std::size_t>(f)];
            };
            // A word starts where its sound does (the aligned start, moved back to the onset of
            // the speech it falls in, or on to the next speech) and ends at the first pause
            // after it: the aligned end is the next word's start, which lies past any pause.
            std::vector<bool> heard(words.size(), true);
            // The latest end frame among the words so far. The searches back in time stop here,
            // which keeps a word from claiming sound that an earlier one has taken.
            long previousEnd = 0;
            for (std::size_t w = 0; w < words.size(); ++w) {
                const long a = frameAt(starts[w]);
                // At least one frame long, so a word that the alignment gave no length can still
                // be matched with sound.
                const long b = std::max(a + 1, frameAt(ends[w]));
                long s = a;
                if (!voicedAt(s)) {
                    // The nearer speech, before (not the previous word's) or after.
                    long forward = a;
                    while (forward < b && !voicedAt(forward)) ++forward;
                    // Looks back at most 30 frames, 0.3 s. With a at 100, speech at 96 and the
                    // next at 110, the distances are 4 and 10, so 96 is taken; on a tie the later
                    // speech wins.
                    long back = a - 1;
                    while (back >= std::max(previousEnd, a - kPauseFrames * 2) && !voicedAt(back)) --back;
                    const bool before = back >= std::max(previousEnd, a - kPauseFrames * 2) &&
                                        (forward >= b || a - back < forward - a);
                    s = before ? back : forward;
                }
                if (voicedAt(s)) {
                    while (s > previousEnd && voicedAt(s - 1)) --s;
                }
                // Begins at the aligned start even when s lies before it, so a word whose speech
                // was found by looking back reaches at least to a.
                long e = std::max(s, a);
                while (e < b && voicedAt(e)) ++e;
                if (e <= s) {
                    // A word with no sound anywhere near it was never said; one the alignment
                    // squeezed beside its sound keeps the aligned span.
                    bool near = false;
                    for (long f = a - 2 * kPauseFrames; f < b + 2 * kPauseFrames && !near; ++f) {
                        near = voicedAt(f);
                    }
                    heard[w] = near;
                    s = a;
                    e = b;
                }
                previousEnd = std::max(previousEnd, e);
                starts[w] = s * kWhisperFrameSeconds;
                ends[w] = std::max(e * kWhisperFrameSeconds, starts[w] + 0.02);
            }
            // When the model doubts there is speech, words it placed oddly (unlikely, or far
            // too short or too long) are what it makes up over music and noise: OpenAI's
            // anomaly score over the first eight words.
            if (options.wordTimes && decoded.noSpeechProbability > kNoSpeechLimit) {
                double anomaly = 0;
                std::size_t counted = 0;
                for (std::size_t w = 0; w < words.size() && counted < 8; ++w) {
                    if (isPunctuationOnly(words[w].text)) continue;
                    ++counted;
                    double probability = 0;
                    for (std::size_t k = 0; k < words[w].count; ++k) {
                        probability += probabilities[words[w].first + k];
                    }
                    probability /= double(std::max<std::size_t>(1, words[w].count));
                    // A word with no sound near it counts as 0 s long, which alone adds 0.133 ×
                    // 15, almost 2.
                    const double duration = heard[w] ? ends[w] - starts[w] : 0.0;
                    // A word of probability 0.1 lasting 0.05 s adds 1 + 0.083 × 15 = 2.245; a
                    // likely one lasting 3.5 s adds 1.5.
                    if (probability < 0.15) anomaly += 1.0;
                    if (duration < 0.133) anomaly += (0.133 - duration) * 15;
                    if (duration > 2.0) anomaly += duration - 2.0;
                }
                // The window is dropped at a score of 3, or at about 1 for each word counted, so
                // that one or two odd words are enough in a short text. Punctuation alone counts
                // no words and is dropped too. The report is already stored, hence the change in
                // place.
                if (anomaly >= 3 || anomaly + 0.01 >= double(counted)) {
                    result.windows.back().silent = true;
                    seek += segmentFrames;
                    continue;
                }
            }
            // Clears the text instead of erasing the word, so that words, starts, ends and heard
            // keep matching indices; empty words are passed over further down.
            for (std::size_t w = 0; w < words.size(); ++w) {
                if (!heard[w]) words[w].text.clear();
            }
            // The model sometimes closes a window on one segment that runs to its end while
            // speech goes on after the last word it heard: the next window starts there.
            const double lastEnd = ends.empty() ? 0 : *std::max_element(ends.begin(), ends.end());
            // Concerns windows that would be passed whole. With 30 or more sounding frames, 0.3 s,
            // after the last word, the window advances just to that word's end: 12.4 s gives 1240
            // frames.
            if (advance == segmentFrames && contentSeconds - lastEnd > 1.0) {
                long sounding = 0;
                for (long f = frameAt(lastEnd); f < static_cast<long>(energy.size()); ++f) {
                    if (soundAt(f)) ++sounding;
                }
                if (sounding >= 30) {
                    advance = std::clamp(static_cast<int>(std::lround(lastEnd / kWhisperFrameSeconds)),
                                         1, segmentFrames);
                }
            }
            for (std::size_t w = 0; w < words.size(); ++w) {
                WhisperWord word;
                word.text = trimmed(words[w].text);
                if (word.text.empty()) continue;
                // Moves from window time to recording time and holds both ends within the window's
                // audio.
                word.start = windowStart + std::min(starts[w], contentSeconds);
                word.end = windowStart + std::min(std::max(ends[w], starts[w]), contentSeconds);
                double probability = 0;
                for (std::size_t k = 0; k < words[w].count; ++k) probability += probabilities[words[w].first + k];
                word.probability = probability / double(std::max<std::size_t>(1, words[w].count));
                result.words.push_back(std::move(word));
            }
        }
        // Windows without words get here as well and still move on; those dropped as silent have
        // already advanced by their full length.
        seek += advance;
    }
    // Words keep their order in time across windows.
    for (std::size_t i = 1; i < result.words.size(); ++i) {
        WhisperWord& word = result.words[i];
        const WhisperWord& before = result.words[i - 1];
        if (word.start < before.start) word.start = before.start;
        if (word.end < word.start) word.end = word.start;
    }
    return result;
}

// How many times smaller zlib makes the text; repeated wording raises it. Empty text and a failed
// compression give 0, which doesn't trigger a retry. 240 bytes packed into 100 give 2.4, which
// doesn't either, as the limit has to be exceeded.
double compressionRatio(const std::string& text) {
    if (text.empty()) return 0;
    // The worst-case size, so the buffer is large enough; compress2 then overwrites size with the
    // number of bytes written.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> buffer(size);
    if (compress2(buffer.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK || size == 0) {
        return 0;
    }
    return double(text.size()) / double(size);
}

}  // namespace pelmora::ml
