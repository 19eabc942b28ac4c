/*
 * Builds the ordered list of folders to search for the program's libraries: two derived from the
 * executable's own path, then those the dynamic loader reports, with repeats dropped. If either
 * source fails, its folders are left out and no error is raised.
 */
#include "platform/ml/ProgramLibraryFolders.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace pelmora::ml {

namespace {

// The dynamic loader's own list for the main program, with $ORIGIN already expanded.
std::vector<std::filesystem::path> loaderSearchPath() {
    std::vector<std::filesystem::path> folders;
    void* program = ::dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!program) return folders;
    Dl_serinfo size{};
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        // Dl_serinfo's entries point into the same buffer, which must be aligned for it.
        const std::size_t words = (size.dls_size + sizeof(Dl_serinfo) - 1) / sizeof(Dl_serinfo);
        // Rounded up to whole elements: with 32-byte elements, a dls_size of 200 takes 7, or 224
        // bytes.
        const auto buffer = std::make_unique<Dl_serinfo[]>(words);
        Dl_serinfo* info = buffer.get();
        *info = size;
        // The buffer's own size and count fields must be filled in before the loader will write
        // the list into it.
        if (::dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && ::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) {
                if (info->dls_serpath[i].dls_name && *info->dls_serpath[i].dls_name)
                    folders.emplace_back(info->dls_serpath[i].dls_name);
            }
        }
    }
    ::dlclose(program);
    return folders;
}

}  // namespace

std::vector<std::filesystem::path> programLibraryFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && executable.has_parent_path()) {
        folders.push_back(executable.parent_path());
        // For /opt/x/bin/app this gives /opt/x/lib/pelmora, worked out on the text alone.
        folders.push_back((executable.parent_path() / ".." / "lib" / "pelmora").lexically_normal());
    }
    for (std::filesystem::path& folder : loaderSearchPath()) {
        folder = folder.lexically_normal();
        // Normalising keeps a trailing slash, and "/usr/lib/" would not compare equal to
        // "/usr/lib" in the search for repeats below.
        if (!folder.empty() && folder.native().back() == '/' && folder != "/") folder = folder.parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    return folders;
}

}  // namespace pelmora::ml
