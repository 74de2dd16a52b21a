#include "device_programs/installer/cabinet.h"

#include <libgcab.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace ce::installer {
namespace {

// unique_ptr calls its deleter only for a pointer that is not null, so none of these release types
// needs a null check.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
// Takes over one reference without adding its own. Wrap only what the caller owns: a borrowed
// pointer would be released once too often.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

struct GErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorRelease>;

// GBytes is reference counted but is no GObject, so g_object_unref cannot be used on it.
struct GBytesRelease {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesRelease>;

// Copies the message and leaves the error with its owner. The fallback covers a call that failed
// without setting an error.
std::string TextOf(GError* error, const char* fallback)
{
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

} // namespace

// On any failure the result has an error text and no files, so callers need only look at error.
CabinetContents ReadCabinet(const std::filesystem::path& cabinet)
{
    CabinetContents contents;
    GObjectPtr<GFile> file(g_file_new_for_path(cabinet.c_str()));
    // GLib expects the error slot to be null on entry, hence the reset before each further call.
    GError* rawError = nullptr;
    GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &rawError));
    GErrorPtr error(rawError);
    if (!stream) {
        contents.error = TextOf(error.get(), "cannot be opened");
        return contents;
    }
    GObjectPtr<GCabCabinet> cab(gcab_cabinet_new());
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
        // The list cells belong to this function but the files in them stay with the folder. That
        // is why the list is freed with g_slist_free and the entries are not unreferenced.
        GSList* files = gcab_folder_get_files(folder);
        for (GSList* at = files; at != nullptr; at = at->next) {
            auto* entry = static_cast<GCabFile*>(at->data);
            GBytes* bytes = gcab_file_get_bytes(entry);
            CabinetFile unpacked;
            unpacked.name = gcab_file_get_name(entry);
            // The unpacked length must equal the one in the header: an entry listed with 100 bytes
            // that yields 60 makes the whole cabinet an error.
            if (bytes == nullptr || g_bytes_get_size(bytes) != gcab_file_get_size(entry)) {
                g_slist_free(files);
                // Drops the files already copied, so that a damaged cabinet never yields a partial
                // list.
                contents.files.clear();
                contents.error = "holds a damaged file: " + unpacked.name;
                return contents;
            }
            const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, nullptr));
            // Copies the bytes, because the cabinet that holds them is released on return.
            unpacked.data.assign(data, data + g_bytes_get_size(bytes));
            contents.files.push_back(std::move(unpacked));
        }
        g_slist_free(files);
    }
    return contents;
}

namespace {

Expected<void> WriteEntries(const std::filesystem::path& cabinet, std::vector<GObjectPtr<GCabFile>> entries)
{
    GObjectPtr<GCabCabinet> cab(gcab_cabinet_new());
    GObjectPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    for (const GObjectPtr<GCabFile>& entry : entries) {
        GError* rawError = nullptr;
        if (!gcab_folder_add_file(folder.get(), entry.get(), FALSE, nullptr, &rawError)) {
            GErrorPtr error(rawError);
            return Failure(std::string(gcab_file_get_name(entry.get())) + ": " +
                           TextOf(error.get(), "cannot be added"));
        }
    }
    GError* rawError = nullptr;
    if (!gcab_cabinet_add_folder(cab.get(), folder.get(), &rawError)) {
        GErrorPtr error(rawError);
        return Failure(TextOf(error.get(), "cannot add the folder"));
    }
    GObjectPtr<GFile> file(g_file_new_for_path(cabinet.c_str()));
    rawError = nullptr;
    GObjectPtr<GFileOutputStream> stream(
        g_file_replace(file.get(), nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr, &rawError));
    if (!stream) {
        GErrorPtr error(rawError);
        return Failure(TextOf(error.get(), "cannot be created"));
    }
    rawError = nullptr;
    if (!gcab_cabinet_write_simple(cab.get(), G_OUTPUT_STREAM(stream.get()), nullptr, nullptr, nullptr, &rawError)) {
        GErrorPtr error(rawError);
        return Failure(TextOf(error.get(), "cannot be written"));
    }
    rawError = nullptr;
    if (!g_output_stream_close(G_OUTPUT_STREAM(stream.get()), nullptr, &rawError)) {
        GErrorPtr error(rawError);
        return Failure(TextOf(error.get(), "cannot be closed"));
    }
    return Done();
}

} // namespace

Expected<void> WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetFile>& files)
{
    std::vector<GObjectPtr<GCabFile>> entries;
    for (const CabinetFile& file : files) {
        GBytesPtr bytes(g_bytes_new(file.data.data(), file.data.size()));
        entries.emplace_back(gcab_file_new_with_bytes(file.name.c_str(), bytes.get()));
    }
    return WriteEntries(cabinet, std::move(entries));
}

Expected<void> WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetSource>& files)
{
    std::vector<GObjectPtr<GCabFile>> entries;
    for (const CabinetSource& file : files) {
        GObjectPtr<GFile> source(g_file_new_for_path(file.file.c_str()));
        entries.emplace_back(gcab_file_new_with_file(file.name.c_str(), source.get()));
    }
    return WriteEntries(cabinet, std::move(entries));
}

// The map's keys are bare pointers to files the cabinet owns, so the two are kept and dropped
// together.
struct CabinetReader::Cabinet {
    GObjectPtr<GCabCabinet> cabinet;
    std::map<GCabFile*, std::size_t> indexOf; // the header's files, by their place in entries_
};

// Defined here, where Cabinet is a complete type, because unique_ptr needs that to delete it.
CabinetReader::CabinetReader() = default;
CabinetReader::~CabinetReader() = default;

Expected<void> CabinetReader::Open(const std::filesystem::path& path)
{
    cabinet_.reset();
    entries_.clear();
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* rawError = nullptr;
    GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &rawError));
    GErrorPtr error(rawError);
    if (!stream)
        return Failure(TextOf(error.get(), "cannot be opened"));
    auto opened = std::make_unique<Cabinet>();
    opened->cabinet.reset(gcab_cabinet_new());
    rawError = nullptr;
    // Reads the header, the folders and the file list; the data stays in
    // the file until it is unpacked.
    if (!gcab_cabinet_load(opened->cabinet.get(), G_INPUT_STREAM(stream.get()), nullptr, &rawError)) {
        error.reset(rawError);
        return Failure(TextOf(error.get(), "is not a cabinet"));
    }
    GPtrArray* folders = gcab_cabinet_get_folders(opened->cabinet.get());
    for (guint i = 0; i < folders->len; ++i) {
        GSList* files = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)));
        for (GSList* at = files; at != nullptr; at = at->next) {
            auto* entry = static_cast<GCabFile*>(at->data);
            opened->indexOf.emplace(entry, entries_.size());
            entries_.push_back({gcab_file_get_name(entry), gcab_file_get_size(entry)});
        }
        g_slist_free(files);
    }
    cabinet_ = std::move(opened);
    return Done();
}

Expected<void> CabinetReader::Extract(const std::filesystem::path& folder,
                                      const std::vector<std::optional<std::string>>& names,
                                      const std::function<void(const CabinetEntry&)>& before)
{
    if (!cabinet_)
        return Failure("no cabinet is open");
    if (names.size() != entries_.size())
        return Failure("no name list for the cabinet's files");
    struct Extraction {
        const Cabinet* cabinet;
        const std::vector<CabinetEntry>& entries;
        const std::vector<std::optional<std::string>>& names;
        const std::function<void(const CabinetEntry&)>& before;
        std::size_t left = 0;
        GObjectPtr<GCancellable> done{g_cancellable_new()};
    } extraction{cabinet_.get(), entries_, names, before, 0, {}};
    for (const auto& name : names)
        extraction.left += name ? 1 : 0;
    if (extraction.left == 0)
        return Done();
    // Called before each file, in the cabinet's order: a file is unpacked
    // whole before the next is offered, so once none is left the rest of the
    // cabinet need not be read at all.
    auto offer = [](GCabFile* file, gpointer data) -> gboolean {
        auto* extraction = static_cast<Extraction*>(data);
        const auto index = extraction->cabinet->indexOf.find(file);
        if (extraction->left == 0 || index == extraction->cabinet->indexOf.end()) {
            if (extraction->left == 0)
                g_cancellable_cancel(extraction->done.get());
            return FALSE;
        }
        const auto& name = extraction->names[index->second];
        if (!name)
            return FALSE;
        if (extraction->before)
            extraction->before(extraction->entries[index->second]);
        gcab_file_set_extract_name(file, name->c_str());
        --extraction->left;
        return TRUE;
    };
    GObjectPtr<GFile> target(g_file_new_for_path(folder.c_str()));
    GError* rawError = nullptr;
    const bool whole = gcab_cabinet_extract_simple(cabinet_->cabinet.get(), target.get(), offer, &extraction,
                                                   extraction.done.get(), &rawError);
    GErrorPtr error(rawError);
    const bool stoppedEarly = g_cancellable_is_cancelled(extraction.done.get()) && extraction.left == 0;
    if (!whole && !stoppedEarly)
        return Failure(TextOf(error.get(), "cannot be unpacked"));
    if (extraction.left != 0)
        return Failure("holds fewer files than its header lists");
    // Whatever the data said, each file is exactly as long as the header.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!names[i])
            continue;
        struct stat status {};
        const std::filesystem::path out = folder / *names[i];
        if (stat(out.c_str(), &status) != 0 || static_cast<std::uint64_t>(status.st_size) != entries_[i].size)
            return Failure("holds a damaged file: " + entries_[i].name);
        // Unpacked as any file is made; private like everything in a device.
        if (chmod(out.c_str(), 0600) != 0)
            return Failure(out.string() + ": " + std::strerror(errno));
    }
    return Done();
}

} // namespace ce::installer
