#include "platform/media/TemporaryOutput.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "platform/media/MediaError.h"

namespace pelmora {

namespace {

std::string randomHex() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

}  // namespace

TemporaryOutput::TemporaryOutput(std::filesystem::path destination) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(destination, error);
    destination_ = error ? std::move(destination) : std::move(absolute);
    const std::filesystem::path folder = destination_.parent_path();
    const std::string name = destination_.filename().string();
    do {
        temporary_ = folder / ("." + name + "." + randomHex() + ".part");
    } while (std::filesystem::exists(temporary_, error));
}

TemporaryOutput::~TemporaryOutput() {
    if (committed_) return;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

std::string TemporaryOutput::url() const {
    return "file:" + temporary_.string();
}

void TemporaryOutput::commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, destination_, error);
    if (error) {
        const std::string reason = error.message();
        std::filesystem::remove(temporary_, error);
        throw MediaError(MediaError::Kind::write,
                         "can't replace " + destination_.string() + ": " + reason);
    }
    committed_ = true;
}

}  // namespace pelmora
