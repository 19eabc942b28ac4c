#pragma once
// The one error of Photoshop reading: seven cases, each with the message the user sees.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

namespace pelmora {

class PSDError : public std::exception {
public:
    // Declaration order is the order of the cases; unsupportedColorMode and unsupportedDepth
    // share one message.
    enum Case : std::uint8_t {
        notPSD,
        truncated,
        unsupportedVersion,
        unsupportedColorMode,
        unsupportedDepth,
        unsupportedCompression,
        tooLarge,
    };

    PSDError(Case c) : case_(c) {}  // NOLINT: a case converts to its error

    Case getCase() const { return case_; }
    std::string_view errorDescription() const;
    const char* what() const noexcept override;

    friend bool operator==(const PSDError& a, const PSDError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

}  // namespace pelmora

template <>
struct std::hash<pelmora::PSDError> {
    std::size_t operator()(const pelmora::PSDError& e) const noexcept {
        return std::hash<int>()(static_cast<int>(e.getCase()));
    }
};
