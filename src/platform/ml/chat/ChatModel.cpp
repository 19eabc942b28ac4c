/*
 * Loads a chat checkpoint and generates answers token by token. load() builds the tokenizer, the
 * template and the network, and the constructor derives the stop tokens and a table of each
 * token's bytes from them. answer() renders and encodes the messages, feeds them to a new session,
 * then repeats: weigh the logits, draw a token that the optional grammar allows, append its bytes,
 * feed it back. The per-answer state (session, grammar state, random generator, repetition guard)
 * is local to the call; the model itself is only read.
 */
#include "platform/ml/chat/ChatModel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/ml/BpeTokenizer.h"
#include "platform/ml/ModelConfig.h"
#include "platform/ml/chat/ChatNetwork.h"
#include "platform/ml/chat/JsonSchemaGrammar.h"
#include "platform/ml/chat/RepetitionGuard.h"

namespace pelmora::ml {

namespace {

using Clock = std::chrono::steady_clock;

// Rejected draws before every candidate is tried against the schema at once.
constexpr int kDrawsBeforeScan = 24;

}  // namespace

std::vector<std::string> chatCheckpointFiles() {
    return {"config.json", "generation_config.json", "model.safetensors", "tokenizer.json",
            "tokenizer_config.json"};
}

std::shared_ptr<const ChatModel> ChatModel::load(const std::filesystem::path& folder,
                                                 int contextLimit) {
    auto tokenizer = std::make_unique<BpeTokenizer>(BpeTokenizer::fromFolder(folder));
    ChatTemplate chat = ChatTemplate::fromConfig(ModelConfig::load(folder / "tokenizer_config.json"));
    auto network = std::make_unique<ChatNetwork>(folder);
    int context = network->dimensions().contextLength;
    // The limit can only shorten: a trained length of 8192 with a limit of 4096 gives 4096, with a
    // limit of 10000 it stays 8192.
    if (contextLimit > 0) context = std::min(context, contextLimit);
    auto model = std::make_shared<ChatModel>(std::move(network), std::move(tokenizer),
                                             std::move(chat), context);
    if (std::filesystem::exists(folder / "generation_config.json")) {
        const ModelConfig generation = ModelConfig::load(folder / "generation_config.json");
        // The field may hold one id or an array of ids. They join the end-of-turn token the
        // constructor has already stored; a duplicate does no harm, as the list is only searched.
        const nlohmann::json& eos = generation.root().contains("eos_token_id")
                                        ? generation.root()["eos_token_id"]
                                        : nlohmann::json();
        auto& stops = model->stopTokens_;
        if (eos.is_number_integer()) stops.push_back(eos.get<int>());
        if (eos.is_array()) {
            for (const auto& id : eos)
                if (id.is_number_integer()) stops.push_back(id.get<int>());
        }
    }
    return model;
}

ChatModel::ChatModel(std::unique_ptr<ChatNetwork> network, std::unique_ptr<BpeTokenizer> tokenizer,
                     ChatTemplate chatTemplate, int context)
    : network_(std::move(network)),
      tokenizer_(std::move(tokenizer)),
      template_(std::move(chatTemplate)),
      context_(context) {
    // Without this token an answer given no grammar might have nothing to end it but the budget,
    // so the model is refused.
    if (const std::optional<int> end = tokenizer_->tokenId(template_.endOfTurn()))
        stopTokens_.push_back(*end);
    else
        throw ModelError("The tokenizer has no token for the end of a turn, " + template_.endOfTurn());
    const int vocabulary = network_->dimensions().vocabulary;
    bytes_.resize(static_cast<std::size_t>(vocabulary));
    // The network's vocabulary and the tokenizer may differ in size. Ids past the tokenizer's end
    // keep empty bytes, as added tokens do, and a grammar never accepts a token with empty bytes.
    for (int id = 0; id < std::min(vocabulary, tokenizer_->size()); ++id) {
        if (!tokenizer_->isAdded(id)) bytes_[static_cast<std::size_t>(id)] = tokenizer_->tokenBytes(id);
    }
}

// Defined here because the unique_ptr members need the complete tokenizer and network types, which
// the header only declares.
ChatModel::~ChatModel() = default;

std::int64_t ChatModel::weightBytes() const { return network_->weightBytes(); }

int ChatModel::promptTokens(const std::vector<ChatMessage>& messages) const {
    // Renders and encodes just as answer() does, so the count equals the prompt size checked
    // there.
    return static_cast<int>(tokenizer_->encode(template_.render(messages, true)).size());
}

ChatAnswer ChatModel::answer(const std::vector<ChatMessage>& messages,
                             const ChatOptions& options) const {
    const Clock::time_point started = Clock::now();
    const std::vector<int> prompt = tokenizer_->encode(template_.render(messages, true));
    const int budget = std::max(options.maximumTokens, 1);
    // The whole budget is reserved up front: a prompt of 900 tokens with a budget of 200 needs
    // 1100 and is refused by a context of 1024, however short the answer might have been.
    const int needed = static_cast<int>(prompt.size()) + budget;
    if (needed > context_) throw ChatContextError(needed, context_);

    std::optional<JsonSchemaGrammar::State> state;
    if (options.grammar) {
        state = options.grammar->start();
        // Establishes the rule that allowed() then keeps for each token: the shortest completion
        // fits in the tokens left.
        if (state->minimumCompletion() > budget)
            throw ModelError("The answer's form needs more tokens than the answer may have");
    }
    std::mt19937_64 random(options.seed ? options.seed : std::random_device{}());
    std::unique_ptr<ChatSession> session = network_->session(needed);

    ChatAnswer result;
    result.promptTokens = static_cast<int>(prompt.size());
    const auto stopAsked = [&] { return options.cancelled && options.cancelled(); };
    if (stopAsked()) throw ChatCancelled();
    std::vector<float> logits = session->feed(prompt);

    const auto isStop = [&](int id) {
        return std::find(stopTokens_.begin(), stopTokens_.end(), id) != stopTokens_.end();
    };
    const int vocabulary = static_cast<int>(logits.size());
    std::vector<double> weights(static_cast<std::size_t>(vocabulary));
    RepetitionGuard repetition(options.repetitionPenalty, options.noRepeatRun, vocabulary);
    for (int produced = 0; produced < budget; ++produced) {
        if (stopAsked()) throw ChatCancelled();
        // With a budget of 10 and 7 tokens produced, this one is the eighth and left is 2, so a
        // token after which the form needs 3 more is refused.
        const int left = budget - produced - 1;  // tokens after this one
        const bool inText = state && state->insideText();
        // Changes the logits in place, so it must come before the top value and the weights are
        // taken from them.
        if (inText) repetition.penalise(logits);
        const auto repeats = [&](int id) { return inText && repetition.repeats(id); };
        // Whether a token may come next: with a schema, its bytes keep the prefix and leave
        // room to complete within the budget; without, any token.
        const auto allowed = [&](int id) {
            if (!state) return true;
            const std::string& b = bytes_[static_cast<std::size_t>(id)];
            if (b.empty()) return false;
            // Tried on a copy, because the real state may advance only once the token is chosen.
            JsonSchemaGrammar::State next = *state;
            return next.feed(b) && next.minimumCompletion() <= left;
        };
        const float top = *std::max_element(logits.begin(), logits.end());
        double mass = 0;
        const bool greedy = options.temperature <= 0;
        for (int id = 0; id < vocabulary; ++id) {
            // Subtracting the top logit makes the largest weight exp(0) = 1, so nothing overflows.
            // At temperature 0.5, logits 2 and 1 give weights 1 and exp(-2), about 0.135. When
            // greedy, only the tokens equal to the top keep a weight, and a tie is settled by the
            // draw.
            const double w =
                greedy ? (logits[static_cast<std::size_t>(id)] == top ? 1.0 : 0.0)
                       : std::exp((logits[static_cast<std::size_t>(id)] - top) / options.temperature);
            weights[static_cast<std::size_t>(id)] = w;
            mass += w;
        }
        if (inText) {
            for (const int id : repetition.refused()) {
                // Mass has to stay the sum of the weights, since the draw below picks a point
                // between 0 and mass.
                mass -= weights[static_cast<std::size_t>(id)];
                weights[static_cast<std::size_t>(id)] = 0;
            }
        }
        // Drawing, and drawing again without the tokens the schema refuses, samples the
        // distribution restricted to the allowed tokens.
        int chosen = -1;
        for (int draw = 0; chosen < 0; ++draw) {
            // Checking a token against the grammar copies its state, so tokens are first checked
            // only when drawn. After 24 refusals, or once no weight is left, the whole vocabulary
            // is filtered in one pass. A greedy draw whose single top token is refused gets here
            // on its second round.
            if (draw == kDrawsBeforeScan || mass <= 1e-300) {
                mass = 0;
                for (int id = 0; id < vocabulary; ++id) {
                    double& w = weights[static_cast<std::size_t>(id)];
                    if (w > 0 && !allowed(id)) w = 0;
                    mass += w;
                }
                // Tokens whose weight was zeroed or underflowed are considered again here, this
                // time by their logits.
                if (mass <= 0) {
                    // Whatever the model wants is refused: the likeliest allowed token that
                    // repeats nothing, else the likeliest allowed.
                    for (const bool avoidRepeats : {true, false}) {
                        float best = -INFINITY;
                        for (int id = 0; id < vocabulary; ++id) {
                            if (logits[static_cast<std::size_t>(id)] > best && allowed(id) &&
                                !(avoidRepeats && repeats(id))) {
                                best = logits[static_cast<std::size_t>(id)];
                                chosen = id;
                            }
                        }
                        if (chosen >= 0) break;
                    }
                    if (chosen < 0)
                        throw ModelError("No token continues the answer's form after \"" +
                                         result.text.substr(result.text.size() > 60
                                                                ? result.text.size() - 60
                                                                : 0) +
                                         "\"");
                    break;
                }
            }
            const double target = std::uniform_real_distribution<double>(0, mass)(random);
            double sum = 0;
            int picked = vocabulary - 1;
            for (int id = 0; id < vocabulary; ++id) {
                sum += weights[static_cast<std::size_t>(id)];
                // Weights 1, 0.5 and 0.25 have a mass of 1.75; a target of 1.2 passes the first
                // sum, 1, and stops at the second, 1.5, picking id 1.
                if (sum > target && weights[static_cast<std::size_t>(id)] > 0) {
                    picked = id;
                    break;
                }
            }
            if (!state && isStop(picked)) {
                chosen = picked;
                break;
            }
            if (allowed(picked)) {
                chosen = picked;
            } else {
                // The refused token can't be drawn again, and the others keep their proportions:
                // refusing the 0.5 of weights 1, 0.5 and 0.25 leaves a mass of 1.25.
                mass -= weights[static_cast<std::size_t>(picked)];
                weights[static_cast<std::size_t>(picked)] = 0;
            }
        }
        // Includes encoding and feeding the prompt, as the clock started on entry.
        if (produced == 0) result.firstToken = Clock::now() - started;
        ++result.tokens;
        // The stop token is counted in tokens but adds nothing to the text. With a grammar, the
        // end comes from the grammar's state instead.
        if (!state && isStop(chosen)) {
            result.complete = true;
            break;
        }
        // inText still tells where the token began; the grammar state moves past it only further
        // down.
        repetition.record(chosen, inText);
        const std::string& b = bytes_[static_cast<std::size_t>(chosen)];
        result.text += b;
        if (options.progress) options.progress({result.promptTokens, result.tokens});
        if (state) {
            state->feed(b);
            if (state->complete()) {
                result.complete = true;
                break;
            }
        }
        // The last token of the budget isn't fed, since no draw would use its logits. Leaving the
        // loop this way keeps complete false.
        if (produced + 1 < budget) {
            const int next[] = {chosen};
            logits = session->feed(next);
        }
    }
    result.total = Clock::now() - started;
    return result;
}

}  // namespace pelmora::ml
