/*
 * Finds the tensor module's library in a list of folders, loads it and hands out the table it
 * exports. loadTensorModule() does the search, the load and the check that the table matches this
 * build; tensorModule() runs it once over the program's library folders and keeps the outcome,
 * table or error text, for later callers.
 */
#include "platform/ml/TensorModuleLoader.h"

#include <dlfcn.h>

#include <string>

#include "platform/ml/ModelError.h"
#include "platform/ml/ProgramLibraryFolders.h"

namespace pelmora::ml {

const TensorModule& loadTensorModule(const std::vector<std::filesystem::path>& folders) {
    std::filesystem::path file;
    std::string looked;
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        // With an error_code the test doesn't throw, so a missing or unreadable folder is passed
        // over. The first match wins: if its file then fails to load, later folders aren't tried.
        if (std::filesystem::is_regular_file(folder / kTensorModuleFile, error)) {
            file = folder / kTensorModuleFile;
            break;
        }
        looked += (looked.empty() ? "" : ", ") + folder.string();
    }
    if (file.empty()) {
        throw ModelError(std::string("The on-device models need ") + kTensorModuleFile +
                         ", which isn't in " + (looked.empty() ? std::string("any folder") : looked));
    }
    ::dlerror();
    // Its libraries stay out of the process's global scope: their symbols (libtorch's copy of the
    // protocol-buffer runtime among them) can't take the place of another library's.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        throw ModelError("The on-device models' library " + file.string() + " can't be loaded: " +
                         (reason ? reason : "no reason given"));
    }
    const auto entry = reinterpret_cast<TensorModuleEntry>(::dlsym(handle, kTensorModuleEntry));
    const TensorModule* table = entry ? entry() : nullptr;
    // The null test must come first, and version and size must match before another field of the
    // table is relied on.
    if (!table || table->version != kTensorModuleVersion || table->size != sizeof(TensorModule)) {
        ::dlclose(handle);
        throw ModelError("The file " + file.string() + " isn't the on-device models' library of this build");
    }
    // Never closed: the networks it made live until the process ends.
    return *table;
}

const TensorModule& tensorModule() {
    struct Loaded {
        const TensorModule* table = nullptr;
        std::string failure;
    };
    // An exception leaving the initialiser would make the next call load again; kept as text, a
    // ModelError is final for the process.
    static const Loaded loaded = [] {
        Loaded result;
        try {
            result.table = &loadTensorModule(programLibraryFolders());
        } catch (const ModelError& e) {
            result.failure = e.what();
        }
        return result;
    }();
    if (!loaded.table) throw ModelError(loaded.failure);
    return *loaded.table;
}

}  // namespace pelmora::ml
