#pragma once
// The result of an asynchronous operation handed to its completion: a value, or the failure
// the operation would have thrown. `get` gives the value or throws that failure, so a
// completion reads like the synchronous call it stands for.

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace pelmora {

template <class T>
class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}  // NOLINT: a value converts implicitly

    static Outcome failure(std::exception_ptr error) {
        Outcome o;
        o.error_ = std::move(error);
        return o;
    }
    template <class E>
    static Outcome fail(E error) {
        return failure(std::make_exception_ptr(std::move(error)));
    }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    const T& get() const& {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }
    T get() && {
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }
    const std::exception_ptr& error() const { return error_; }

    // The failure's text (`what()`), or "" for a value.
    std::string errorMessage() const {
        if (!error_) return {};
        try {
            std::rethrow_exception(error_);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown error";
        }
    }

    // Whether the failure is an `E` (or derives from it).
    template <class E>
    bool failedWith() const {
        if (!error_) return false;
        try {
            std::rethrow_exception(error_);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }

private:
    Outcome() = default;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace pelmora
