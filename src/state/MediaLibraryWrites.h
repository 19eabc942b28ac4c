#pragma once
// New library files made away from the main thread or while their bytes come in, beside
// MediaLibrary::addData, which writes and adds in one step on the main thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Asset.h"
#include "model/Uuid.h"

namespace pelmora {

class AtomicFileWriter;  // platform/core/AtomicFile.h
class MediaLibrary;

// addData's first half, any thread: the file written into the media folder and measured.
// None when addData would refuse the extension or the file cannot be written.
std::optional<Asset> writeLibraryData(std::string_view bytes, AssetKind kind, std::string name,
                                      std::string_view extension, const AssetOrigin& origin,
                                      std::vector<std::string> tags);
// addData's second half, main thread: the records put in front of the list in one change, the
// last of `written` first, as adding them one by one would have.
void addWrittenAssets(MediaLibrary& library, std::vector<Asset> written);

// A new media file written as its bytes come (a download), with addData's rules for the
// extension. The bytes go straight to the media folder and to disk while more come.
// Dropped before `addIncomingFile`, it leaves nothing behind.
class IncomingLibraryFile {
public:
    // None for an extension addData refuses or when the file cannot be made.
    static std::unique_ptr<IncomingLibraryFile> begin(std::string_view extension);
    IncomingLibraryFile(Uuid id, std::string extension, std::unique_ptr<AtomicFileWriter> file);
    ~IncomingLibraryFile();
    IncomingLibraryFile(const IncomingLibraryFile&) = delete;
    IncomingLibraryFile& operator=(const IncomingLibraryFile&) = delete;

    // False once the file cannot take more.
    bool append(const char* data, std::size_t size);

private:
    friend std::optional<Asset> addIncomingFile(MediaLibrary&, IncomingLibraryFile&, AssetKind,
                                                std::string, const AssetOrigin&,
                                                std::vector<std::string>);
    Uuid id_;
    std::string extension_;
    std::unique_ptr<AtomicFileWriter> file_;
};

// Finishes the file (the rest flushed, renamed into place), measures it and adds it at the
// front of the library; none when it cannot be finished.
std::optional<Asset> addIncomingFile(MediaLibrary& library, IncomingLibraryFile& incoming,
                                     AssetKind kind, std::string name, const AssetOrigin& origin,
                                     std::vector<std::string> tags);

}  // namespace pelmora
