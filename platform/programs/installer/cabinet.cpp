/*
 * Reads a cabinet file wholly into memory and writes one from files held in memory, through
 * libgcab and GIO streams. Reading loads the archive, unpacks it and copies out names and data;
 * writing gathers the files in one folder, then streams the cabinet to disk. Both stop at the
 * first failure and return its text instead of throwing it. The smart pointers release GLib
 * objects on the early returns too.
 */
#include "programs/installer/cabinet.h"

#include <libgcab.h>

#include <memory>

namespace ce::installer {
namespace {

// unique_ptr skips its deleter for null, so a GLib call that returned nothing needs no special
// case.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

struct GErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorRelease>;

struct GBytesRelease {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesRelease>;

// Copies the message into a string, so the result outlives the GError. The fallback serves a call
// that failed without giving an error.
std::string TextOf(GError* error, const char* fallback)
{
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

} // namespace

CabinetContents ReadCabinet(const std::filesystem::path& cabinet)
{
    CabinetContents contents;
    GObjectPtr<GFile> file(g_file_new_for_path(cabinet.c_str()));
    GError* rawError = nullptr;
    GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &rawError));
    // Takes ownership at once, on success as well, when the pointer is null.
    GErrorPtr error(rawError);
    if (!stream) {
        contents.error = TextOf(error.get(), "cannot be opened");
        return contents;
    }
    GObjectPtr<GCabCabinet> cab(gcab_cabinet_new());
    // GLib expects the error pointer to be null on entry, so it is cleared before it is passed
    // again.
    rawError = nullptr;
    if (!gcab_cabinet_load(cab.get(), G_INPUT_STREAM(stream.get()), nullptr, &rawError)) {
        error.reset(rawError);
        contents.error = TextOf(error.get(), "is not a cabinet");
        return contents;
    }
    // Without a folder to extract to, each file's data stays in memory.
    rawError = nullptr;
    if (!gcab_cabinet_extract_simple(cab.get(), nullptr, nullptr, nullptr, nullptr, &rawError)) {
        error.reset(rawError);
        contents.error = TextOf(error.get(), "cannot be unpacked");
        return contents;
    }
    GPtrArray* folders = gcab_cabinet_get_folders(cab.get());
    for (guint i = 0; i < folders->len; ++i) {
        auto* folder = static_cast<GCabFolder*>(g_ptr_array_index(folders, i));
        GSList* files = gcab_folder_get_files(folder);
        // The list cells belong to this function and the entries to the folder, so g_slist_free
        // releases the cells alone, here at the end and on the early return.
        for (GSList* at = files; at != nullptr; at = at->next) {
            auto* entry = static_cast<GCabFile*>(at->data);
            GBytes* bytes = gcab_file_get_bytes(entry);
            CabinetFile unpacked;
            unpacked.name = gcab_file_get_name(entry);
            // An entry declaring 100 bytes that unpacks to 60 counts as damaged. Files already
            // collected are dropped as well, so a caller gets the complete contents or an error,
            // never a part.
            if (bytes == nullptr || g_bytes_get_size(bytes) != gcab_file_get_size(entry)) {
                g_slist_free(files);
                contents.files.clear();
                contents.error = "holds a damaged file: " + unpacked.name;
                return contents;
            }
            // May be null for an empty file; the range copied is then empty too.
            const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, nullptr));
            unpacked.data.assign(data, data + g_bytes_get_size(bytes));
            contents.files.push_back(std::move(unpacked));
        }
        g_slist_free(files);
    }
    return contents;
}

std::optional<std::string> WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetFile>& files)
{
    GObjectPtr<GCabCabinet> cab(gcab_cabinet_new());
    GObjectPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    for (const CabinetFile& file : files) {
        // g_bytes_new copies the data, so the cabinet does not depend on the caller's buffers.
        GBytesPtr bytes(g_bytes_new(file.data.data(), file.data.size()));
        GObjectPtr<GCabFile> entry(gcab_file_new_with_bytes(file.name.c_str(), bytes.get()));
        GError* rawError = nullptr;
        if (!gcab_folder_add_file(folder.get(), entry.get(), FALSE, nullptr, &rawError)) {
            GErrorPtr error(rawError);
            return file.name + ": " + TextOf(error.get(), "cannot be added");
        }
    }
    GError* rawError = nullptr;
    if (!gcab_cabinet_add_folder(cab.get(), folder.get(), &rawError)) {
        GErrorPtr error(rawError);
        return TextOf(error.get(), "cannot add the folder");
    }
    // The destination is touched only after the files and folder have been added, so a failure up
    // to here leaves an existing cabinet as it was.
    GObjectPtr<GFile> file(g_file_new_for_path(cabinet.c_str()));
    rawError = nullptr;
    GObjectPtr<GFileOutputStream> stream(
        g_file_replace(file.get(), nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr, &rawError));
    if (!stream) {
        GErrorPtr error(rawError);
        return TextOf(error.get(), "cannot be created");
    }
    rawError = nullptr;
    if (!gcab_cabinet_write_simple(cab.get(), G_OUTPUT_STREAM(stream.get()), nullptr, nullptr, nullptr, &rawError)) {
        GErrorPtr error(rawError);
        return TextOf(error.get(), "cannot be written");
    }
    rawError = nullptr;
    // Closed explicitly because the last of the data, or the replacement of the old file, may fail
    // only now, and releasing the stream would lose that error.
    if (!g_output_stream_close(G_OUTPUT_STREAM(stream.get()), nullptr, &rawError)) {
        GErrorPtr error(rawError);
        return TextOf(error.get(), "cannot be closed");
    }
    // Nothing means success; a string is the reason for failure.
    return std::nullopt;
}

} // namespace ce::installer
