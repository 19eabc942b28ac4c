#pragma once
// What keeps a small chat model from looping inside the text of an answer: tokens the text has
// used are made less likely, and a run of tokens already written may not be written again.
// Only the text inside strings counts, so the schema's keys and punctuation repeat freely.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pelmora::ml {

class RepetitionGuard {
public:
    // `penalty` 1 and `run` below 2 leave the model's choices as they are.
    RepetitionGuard(double penalty, int run, int vocabulary);

    // Before a token is chosen inside text: lowers the scores of the tokens the text has used.
    void penalise(std::vector<float>& logits) const;
    // Whether choosing `id` inside text would write a run of tokens a second time.
    bool repeats(int id) const;
    // The tokens `repeats` refuses next.
    const std::vector<int>& refused() const;
    // After each token; `inText`: it was chosen inside a string.
    void record(int id, bool inText);

private:
    std::uint64_t key() const;

    double penalty_;
    int run_;
    std::vector<char> used_;
    std::vector<int> recent_;  // the current string's last run − 1 tokens
    std::unordered_map<std::uint64_t, std::vector<int>> followers_;  // run − 1 tokens → next
    std::vector<int> none_;
};

}  // namespace pelmora::ml
