// Stores standard input as the application's keyring item of one account, for the client tests
// that start the application with a key already in a throwaway keyring:
//   printf %s KEY | keyring_store fal
// Exits 0 when the item was stored.

#include <iostream>
#include <iterator>
#include <string>

#include "platform/secrets/SecretStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: keyring_store <account> < secret\n";
        return 2;
    }
    const std::string secret((std::istreambuf_iterator<char>(std::cin)),
                             std::istreambuf_iterator<char>());
    if (pelmora::storeSecret("ai.pelmora.studio", argv[1], "Pelmora test item", secret)) return 0;
    std::cerr << "keyring_store: the keyring refused the item\n";
    return 1;
}
