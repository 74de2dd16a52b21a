/*
 * Turns the file names a script gives into paths and loads the files' bytes into memory.
 * FileBeside joins a name to the folder of the file that mentions it, and ReadRawFile checks what
 * a path points to before it opens and reads it in chunks. Both report failures through Fail, at
 * the place the caller passes in.
 */
#include "read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "diagnostic.h"

namespace cerc {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::vector<std::uint8_t> ReadRawFile(const std::filesystem::path& file, const Location& where)
{
    const std::string name = file.string();
    // With an error_code the filesystem calls do not throw exceptions of their own, so a failure
    // is reported at `where`.
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status))
        Fail(where, "cannot open '" + name + "'");
    // A folder or a device would read as nothing, fail late or never end.
    if (!std::filesystem::is_regular_file(status))
        Fail(where, "'" + name + "' is not a regular file");
    const auto tooLarge = [&] {
        Fail(where, "'" + name + "' is larger than " + std::to_string(maxFileBytes >> 20) + " MiB");
    };
    // A failed size query is let pass here, because the read loop counts the bytes again.
    if (const auto size = std::filesystem::file_size(file, error); !error && size > maxFileBytes)
        tooLarge();
    const std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(name.c_str(), "rb"));
    if (!stream)
        Fail(where, "cannot open '" + name + "': " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Files under /proc tell no size and may still be long.
        if (bytes.size() > maxFileBytes)
            tooLarge();
        // A short count means either the end of the file or a read error; ferror tells them apart
        // after the loop.
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(stream.get()))
        Fail(where, "cannot read '" + name + "'");
    return bytes;
}

std::filesystem::path FileBeside(const std::string& including, const std::string& name, const Location& where)
{
    if (name.empty())
        Fail(where, "empty file name");
    if (name.find('\0') != std::string::npos)
        Fail(where, "file name holds a NUL character");
    // An including file "a/b.rc" and the name "x.bmp" give "a/x.bmp"; an absolute name replaces
    // the folder altogether.
    return std::filesystem::path(including).parent_path() / name;
}

} // namespace cerc
