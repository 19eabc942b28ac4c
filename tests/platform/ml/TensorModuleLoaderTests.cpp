#include "platform/ml/TensorModuleLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ScratchFolder.h"
#include "platform/ml/ModelError.h"
#include "platform/ml/ProgramLibraryFolders.h"

namespace pelmora::ml {
namespace {

using pelmora::testing::ScratchFolder;

// Whether a library whose file name holds `part` is loaded.
bool loaded(std::string_view part) {
    struct Search {
        std::string_view part;
        bool found = false;
    } search{part};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            s->found = s->found || std::filesystem::path(name).filename().string().find(s->part) != std::string::npos;
            return 0;
        },
        &search);
    return search.found;
}

// The full path of a library the process has loaded.
std::filesystem::path loadedPath(const char* library) {
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return {};
    link_map* map = nullptr;
    ::dlinfo(handle, RTLD_DI_LINKMAP, &map);
    std::filesystem::path path = map && map->l_name ? map->l_name : "";
    ::dlclose(handle);
    return path;
}

// A program starts without libtorch; the module is found among its own folders (the build
// tree's through the run path), loaded once and brings libtorch with it.
TEST(TensorModuleLoader, LoadsTheModuleFromTheProgramsFoldersOnce) {
    // Another case of this process may have loaded the module already.
    if (!loaded(kTensorModuleFile)) {
        EXPECT_FALSE(loaded("libtorch_cpu")) << "libtorch came with the program";
    }
    const std::vector<std::filesystem::path> folders = programLibraryFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [](const std::filesystem::path& folder) {
        return std::filesystem::is_regular_file(folder / kTensorModuleFile);
    }));
    const TensorModule& module = tensorModule();
    EXPECT_EQ(&module, &tensorModule());
    EXPECT_EQ(&module, &loadTensorModule(folders));
    EXPECT_EQ(module.version, kTensorModuleVersion);
    EXPECT_TRUE(module.whisper && module.chat && module.t5 && module.detr && module.sam);
    EXPECT_TRUE(loaded("libtorch_cpu"));
}

// What isn't the module is refused with an error that names the file and the folder.
TEST(TensorModuleLoader, RefusesWhatIsNotTheModule) {
    const std::filesystem::path libc = loadedPath("libc.so.6");
    ASSERT_FALSE(libc.empty());
    struct Case {
        const char* name;
        std::function<void(const ScratchFolder&)> make;
        std::string expected;
    };
    const Case cases[] = {
        {"no module in the folder", [](const ScratchFolder&) {}, "which isn't in"},
        {"a file that isn't a library",
         [](const ScratchFolder& folder) { folder.write(kTensorModuleFile, "not a shared library\n"); },
         "can't be loaded"},
        // The C library under the module's name: the same file as the loaded one, so no second copy.
        {"a library without the entry point",
         [&](const ScratchFolder& folder) { std::filesystem::create_symlink(libc, folder / kTensorModuleFile); },
         "isn't the on-device models' library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        c.make(folder);
        try {
            loadTensorModule({folder.path()});
            ADD_FAILURE() << "loaded";
        } catch (const ModelError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_NE(message.find(kTensorModuleFile), std::string::npos) << message;
            EXPECT_NE(message.find(folder.path().string()), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace pelmora::ml
