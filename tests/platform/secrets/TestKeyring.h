#pragma once
// Tests that store secrets run only inside scripts/with-keyring.sh (which ./test uses): a
// private bus with a throwaway keyring, never the user's own. Tests that change items of the
// application's own service also hold a lock shared by every test process on that keyring.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace pelmora::testing {

inline bool hasTestKeyring() {
    return ::getenv("PELMORA_TEST_KEYRING") != nullptr;
}

class KeyringLock {
public:
    KeyringLock() {
        const char* bus = ::getenv("DBUS_SESSION_BUS_ADDRESS");
        const auto name =
            "pelmora-keyring-" + std::to_string(std::hash<std::string>{}(bus ? bus : "")) + ".lock";
        fd_ = ::open((std::filesystem::temp_directory_path() / name).c_str(),
                     O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    KeyringLock(const KeyringLock&) = delete;
    KeyringLock& operator=(const KeyringLock&) = delete;
    ~KeyringLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

}  // namespace pelmora::testing

#define PELMORA_REQUIRE_TEST_KEYRING()         \
    if (!::pelmora::testing::hasTestKeyring()) \
    GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh"
