#pragma once
// What a subject search settled on, so that the tools that follow a subject can say what they
// followed.

#include <string_view>

namespace pelmora {

enum class SubjectKind { face, standsOut };

// "a face", "what stands out": the words that name it in a sentence.
constexpr std::string_view describeSubject(SubjectKind kind) {
    return kind == SubjectKind::face ? "a face" : "what stands out";
}

}  // namespace pelmora
