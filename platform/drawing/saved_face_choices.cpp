/*
 * Saves font answers as text and reads them back in one forward pass. Write lays out a heading,
 * the environment, the stamps, the choices and an end mark, and Read takes them in that same order
 * through Reader, which eats the text from the front. A change to the order or separators on one
 * side needs the same change on the other. Read returns an empty set at the first mismatch, so its
 * caller sees no difference between a missing, stale and damaged file.
 */
#include "drawing/saved_face_choices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <string_view>

#include "base/private_folder.h"
#include "base/unique_fd.h"

namespace ce::gdi {
namespace {

namespace fs = std::filesystem;

// The file's first line; a file of another layout is not read.
constexpr std::string_view kHeading = "ce-face-choices 1\n";
// A few answers and a hundred stamps fit many times over.
constexpr std::size_t kMostBytes = 1 << 20;

// Words are separated by one space and records end with a newline; a text is
// its byte length, a colon and the bytes, so it may hold anything.
void PutText(std::string& out, std::string_view text)
{
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

template <typename Number>
void PutNumber(std::string& out, Number value)
{
    out += std::to_string(value);
}

// Consumes a view from the front without owning the bytes, so the string behind it must outlive
// the reader. A failed call may have consumed part of a record, so callers give up rather than
// retry, except after Word, which takes nothing on a mismatch.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool Word(std::string_view word)
    {
        if (text_.substr(0, word.size()) != word)
            return false;
        text_.remove_prefix(word.size());
        return true;
    }
    template <typename Number>
    bool Read(Number& value)
    {
        // from_chars skips no leading spaces and reports a number that overflows the type as an
        // error, so both end the read.
        auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value);
        if (error != std::errc() || end == text_.data())
            return false;
        text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
        return true;
    }
    bool Text(std::string& value)
    {
        std::size_t length = 0;
        // The length is compared with what is left after the colon, because substr would quietly
        // shorten a text that is cut off. For 3:a b the value is a b, its space included.
        if (!Read(length) || !Word(":") || length > text_.size())
            return false;
        value.assign(text_.substr(0, length));
        text_.remove_prefix(length);
        return true;
    }
    bool Flag(bool& value)
    {
        int number = 0;
        if (!Read(number) || (number != 0 && number != 1))
            return false;
        value = number == 1;
        return true;
    }
    bool Finished() const { return text_.empty(); }

private:
    std::string_view text_;
};

bool ReadStamp(Reader& in, FileStamp& stamp)
{
    return in.Flag(stamp.exists) && in.Word(" ") && in.Read(stamp.device) && in.Word(" ") && in.Read(stamp.inode) &&
           in.Word(" ") && in.Read(stamp.size) && in.Word(" ") && in.Read(stamp.modifiedNs) && in.Word(" ") &&
           in.Read(stamp.changedNs) && in.Word(" ") && in.Text(stamp.path) && in.Word("\n");
}

bool ReadChoice(Reader& in, std::string& request, FaceChoice& choice)
{
    return in.Text(request) && in.Word(" ") && in.Read(choice.index) && in.Word(" ") && in.Flag(choice.bold) &&
           in.Word(" ") && in.Flag(choice.italic) && in.Word(" ") && in.Text(choice.file) && in.Word("\n");
}

// The whole file, when it is a regular file of this user's that no one else
// may write, and not too large to be one of ours.
std::optional<std::string> ReadOwnFile(const fs::path& file)
{
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    // The checks use the open descriptor, so they describe the very file that is read below, even
    // if the path is renamed meanwhile. The size bound comes before the allocation that depends on
    // it.
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || static_cast<std::size_t>(info.st_size) > kMostBytes) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    // read may return fewer bytes than asked, so it repeats; a file that shrank since fstat gives
    // 0 and is refused.
    while (got < text.size()) {
        ssize_t part = ::read(fd.Get(), text.data() + got, text.size() - got);
        if (part <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(part);
    }
    return text;
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t part = ::write(fd, text.data(), text.size());
        if (part <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(part));
    }
    return true;
}

} // namespace

SavedFaceChoices SavedFaceChoices::Read(const fs::path& file, const std::string& environment)
{
    if (!CheckPrivateFolder(file.parent_path(), ::geteuid()))
        return {};
    auto text = ReadOwnFile(file);
    if (!text)
        return {};
    Reader in(*text);
    std::string savedEnvironment;
    if (!in.Word(kHeading) || !in.Word("environment ") || !in.Text(savedEnvironment) || !in.Word("\n") ||
        savedEnvironment != environment) {
        return {};
    }
    while (in.Word("stamp ")) {
        FileStamp stamp;
        // Each stamp is taken again now, and one difference discards the file before any choice is
        // parsed.
        if (!ReadStamp(in, stamp) || StampOf(stamp.path) != stamp)
            return {};
    }
    SavedFaceChoices saved;
    while (in.Word("choice ")) {
        std::string request;
        FaceChoice choice;
        if (!ReadChoice(in, request, choice))
            return {};
        saved.choices_[request] = choice;
    }
    // The end mark shows that the file was not cut short after a complete record, and nothing may
    // follow it.
    if (!in.Word("end\n") || !in.Finished())
        return {};
    return saved;
}

std::optional<FaceChoice> SavedFaceChoices::Find(const std::string& request) const
{
    if (auto found = choices_.find(request); found != choices_.end())
        return found->second;
    return std::nullopt;
}

// A file chosen for several requests is listed once for each of them.
std::vector<std::string> SavedFaceChoices::Files() const
{
    std::vector<std::string> files;
    for (const auto& [request, choice] : choices_)
        files.push_back(choice.file);
    return files;
}

bool SavedFaceChoices::Write(const fs::path& file, const std::string& environment,
                             const std::vector<FileStamp>& stamps) const
{
    const fs::path folder = file.parent_path();
    if (MakePrivateFolders(folder) != 0 || !CheckPrivateFolder(folder, ::geteuid()))
        return false;
    std::string text(kHeading);
    text += "environment ";
    PutText(text, environment);
    text += '\n';
    for (const FileStamp& stamp : stamps) {
        text += "stamp ";
        PutNumber(text, stamp.exists ? 1 : 0);
        text += ' ';
        PutNumber(text, stamp.device);
        text += ' ';
        PutNumber(text, stamp.inode);
        text += ' ';
        PutNumber(text, stamp.size);
        text += ' ';
        PutNumber(text, stamp.modifiedNs);
        text += ' ';
        PutNumber(text, stamp.changedNs);
        text += ' ';
        PutText(text, stamp.path);
        text += '\n';
    }
    for (const auto& [request, choice] : choices_) {
        text += "choice ";
        PutText(text, request);
        text += ' ';
        PutNumber(text, choice.index);
        text += ' ';
        PutNumber(text, choice.bold ? 1 : 0);
        text += ' ';
        PutNumber(text, choice.italic ? 1 : 0);
        text += ' ';
        PutText(text, choice.file);
        text += '\n';
    }
    text += "end\n";
    // ReadOwnFile refuses anything above this size, so a larger file would be useless once
    // written; the old one is kept instead.
    if (text.size() > kMostBytes)
        return false;

    // The temporary file lies in the same folder because rename cannot cross file systems. The
    // process number keeps two processes from sharing a name, and unlink clears a leftover that
    // O_EXCL would otherwise refuse.
    const fs::path aside = folder / ("." + file.filename().string() + "." + std::to_string(::getpid()));
    ::unlink(aside.c_str());
    // Mode 0600 leaves out the group and other write bits that ReadOwnFile rejects.
    UniqueFd fd(::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return false;
    const bool written = WriteAll(fd.Get(), text);
    fd.Reset();
    if (!written || ::rename(aside.c_str(), file.c_str()) != 0) {
        ::unlink(aside.c_str());
        return false;
    }
    return true;
}

} // namespace ce::gdi
