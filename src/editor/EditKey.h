#pragma once
// The key of a keyed edit: any value with equality, compared with keys of its own type only.
// Two keys of different types are never equal.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace pelmora {

class EditKey {
public:
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, EditKey>>>
    EditKey(T&& value)  // NOLINT: any value can serve as a key
        : holder_(std::make_shared<Holder<std::decay_t<T>>>(std::forward<T>(value))) {}
    // Text keys compare by their text, not by where the characters lie.
    EditKey(const char* text) : EditKey(std::string(text)) {}  // NOLINT

    bool operator==(const EditKey& other) const { return holder_->equals(*other.holder_); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual bool equals(const Base& other) const = 0;
    };
    template <class T>
    struct Holder final : Base {
        explicit Holder(T v) : value(std::move(v)) {}
        bool equals(const Base& other) const override {
            const auto* same = dynamic_cast<const Holder*>(&other);
            return same && same->value == value;
        }
        T value;
    };

    std::shared_ptr<const Base> holder_;
};

}  // namespace pelmora
