#pragma once
// What a failed task says to a person: the exception's own text, or `fallback` for a failure
// that carries none.

#include <exception>
#include <string>
#include <string_view>

namespace pelmora {

std::string failureText(const std::exception_ptr& error, std::string_view fallback = "Unknown error");

}  // namespace pelmora
