// The saved font answers: a start whose fonts and configuration are as they
// were finds its faces without loading fontconfig; a change to a face, the
// configuration or a font folder, another environment, a corrupt file and a
// cache folder or file someone else could write each send the request to
// fontconfig again, and every answer is the face fontconfig itself gives.
// Each case has a fontconfig of its own (FONTCONFIG_FILE naming a small
// configuration with two DejaVu faces copied into a folder of its own).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drawing/font_matcher.h"
#include "support/scoped_environment.h"
#include "wingdi.h"

namespace {

namespace fs = std::filesystem;
using ce::gdi::FaceChoice;
using ce::gdi::FontMatcher;

const fs::path kSystemFaces = "/usr/share/fonts/truetype/dejavu";

// The structure starts zeroed, so fields not set here stay 0 in each request. The negative height
// asks for a character height of 11 pixels rather than a cell height.
LOGFONT Request(const char16_t* face, LONG weight, BYTE pitchAndFamily)
{
    LOGFONT logFont{};
    logFont.lfHeight = -11;
    logFont.lfWeight = weight;
    logFont.lfPitchAndFamily = pitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters, so the last element keeps its zero and the name
    // stays terminated even when the face name is too long.
    for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i)
        logFont.lfFaceName[i] = face[i];
    return logFont;
}

// The requests a start makes: the device's interface face in both weights,
// a face that is not installed, and a family alone.
const std::vector<LOGFONT> kRequests = {
    Request(u"Tahoma", FW_NORMAL, 0),
    Request(u"Tahoma", FW_BOLD, 0),
    Request(u"No Such Face", FW_NORMAL, FF_SWISS),
    Request(u"", FW_NORMAL, FF_ROMAN),
};

// Puts a file's or folder's times ten seconds on, as a later change does.
void Later(const fs::path& path)
{
    // The new times are counted from the file's present ones, not from the clock, so the change
    // shows however soon it follows the first start and however coarse the file system's times
    // are. Two calls move a file twenty seconds on.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[0].tv_sec += 10;
    times[1].tv_sec += 10;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void Append(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << text;
}

// A fontconfig of its own and the place of the saved answers.
class PrivateFonts {
public:
    // Builds the folder from the inside out: faces first, then the configuration that names them,
    // then the environment variable that leads fontconfig to it. A matcher that is to see these
    // fonts must therefore be made after this object.
    explicit PrivateFonts(const fs::path& folder) : folder_(folder)
    {
        // Makes folder_ as well, which the configuration file below needs as its parent.
        fs::create_directories(Faces());
        for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            fs::copy_file(kSystemFaces / face, Faces() / face);
        // The stream is a temporary, so the file is written out and closed when this statement
        // ends, before any matcher can read it. The cachedir entry keeps fontconfig's own cache
        // inside the case's folder, where no other case finds it.
        std::ofstream(Config()) << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << Faces().string()
                                << "</dir>\n<cachedir>" << (folder_ / "fontconfig-cache").string()
                                << "</cachedir>\n</fontconfig>\n";
        ::chmod(folder_.c_str(), 0700);
        environment_.Set("FONTCONFIG_FILE", Config().string());
    }

    fs::path Faces() const { return folder_ / "faces"; }
    fs::path Config() const { return folder_ / "fonts.conf"; }
    fs::path CacheFolder() const { return folder_ / "cache"; }
    // A file called faces in the cache folder, not the Faces() folder of fonts. Nothing in this
    // class creates it or its parent: a test that needs them has to run a matcher first or make
    // them itself.
    fs::path Saved() const { return CacheFolder() / "faces"; }
    ce::gdi::SavedChoicesPlace Place() const
    {
        // Captures the path by value, so the returned function stays valid without this object.
        return [file = Saved()] { return std::optional<fs::path>(file); };
    }
    testing_support::ScopedEnvironment& Environment() { return environment_; }

private:
    fs::path folder_;
    testing_support::ScopedEnvironment environment_;
};

// One entry for each request, in the order of kRequests, with an empty optional where no face was
// found. Two starts can thus be compared with a plain ==.
std::vector<std::optional<FaceChoice>> Answers(FontMatcher& matcher)
{
    std::vector<std::optional<FaceChoice>> answers;
    for (const LOGFONT& request : kRequests)
        answers.push_back(matcher.Match(request));
    return answers;
}

// What fontconfig itself answers, nothing saved or read.
std::vector<std::optional<FaceChoice>> FontconfigAnswers()
{
    // A new matcher on each call, so a call made after a change gives the answers for the fonts
    // and configuration as they stand then.
    FontMatcher matcher(nullptr);
    return Answers(matcher);
}

class SavedFaceChoicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here keeps the test's body from running, but TearDown still runs, with top_
        // empty.
        if (!fs::exists(kSystemFaces / "DejaVuSans.ttf"))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        // Must be a writable array: mkdtemp puts the chosen name over the X's in place.
        char folder[] = "/tmp/saved_face_choices.XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        top_ = folder;
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a failed clean-up cannot turn into a
        // test failure.
        std::error_code ignored;
        if (!top_.empty())
            fs::remove_all(top_, ignored);
    }
    fs::path top_;
};

struct LaterStart {
    const char* name;
    // What happens between a first start, which saved its answers, and the
    // next.
    std::function<void(PrivateFonts&)> between;
    // Whether the next start takes its answers from the file.
    bool fromFile;
};

// Each case is a first start that saves, one change, and a second start. The second must always
// agree with fontconfig, and must have loaded it exactly when the case says the file is no longer
// good. A new reason to reject the file needs only a new row.
TEST_F(SavedFaceChoicesTest, ALaterStartTakesTheSavedFacesOnlyWhileTheyAreFreshAndTrusted)
{
    const std::vector<LaterStart> cases = {
        {"nothing changed", [](PrivateFonts&) {}, true},
        {"a face changed", [](PrivateFonts& fonts) { Later(fonts.Faces() / "DejaVuSans.ttf"); }, false},
        {"a face replaced",
         [](PrivateFonts& fonts) {
             const fs::path face = fonts.Faces() / "DejaVuSans.ttf";
             // Copied under another name and renamed into place, so the path and the bytes are the
             // same as before and only the file behind them is a different one.
             fs::copy_file(face, fonts.Faces() / "new.ttf");
             fs::rename(fonts.Faces() / "new.ttf", face);
         },
         false},
        {"a face removed", [](PrivateFonts& fonts) { fs::remove(fonts.Faces() / "DejaVuSans-Bold.ttf"); }, false},
        {"a face added to the font folder",
         [](PrivateFonts& fonts) {
             fs::copy_file(kSystemFaces / "DejaVuSerif.ttf", fonts.Faces() / "DejaVuSerif.ttf");
             // Moves the folder's own time clearly on, since a file added right after the first
             // start might leave it too close to the old one.
             Later(fonts.Faces());
         },
         false},
        {"the configuration changed",
         [](PrivateFonts& fonts) {
             // XML allows a comment after the root element, so the configuration still means the
             // same. What must be noticed is the change to the file, not a change in its meaning.
             Append(fonts.Config(), "<!-- edited -->\n");
             Later(fonts.Config());
         },
         false},
        {"another language", [](PrivateFonts& fonts) { fonts.Environment().Set("LANG", "ja_JP.UTF-8"); }, false},
        {"the file cut short",
         [](PrivateFonts& fonts) { fs::resize_file(fonts.Saved(), fs::file_size(fonts.Saved()) / 2); }, false},
        {"the file overwritten with other bytes",
         [](PrivateFonts& fonts) {
             std::ofstream(fonts.Saved(), std::ios::binary) << "ce-face-choices 1\n\x01\x02 9999999999:";
         },
         false},
        {"the file emptied", [](PrivateFonts& fonts) { std::ofstream(fonts.Saved(), std::ios::trunc); }, false},
        {"a stamp in the file edited",
         [](PrivateFonts& fonts) {
             std::ifstream in(fonts.Saved(), std::ios::binary);
             std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             const std::size_t at = text.find("stamp 1 ");
             ASSERT_NE(at, std::string::npos);
             // Both strings are eight characters long, so the file keeps its length and differs
             // from the saved one in a single digit.
             text.replace(at, 8, "stamp 0 ");
             std::ofstream(fonts.Saved(), std::ios::binary | std::ios::trunc) << text;
         },
         false},
        {"a saved face pointing elsewhere",
         [](PrivateFonts& fonts) {
             std::ifstream in(fonts.Saved(), std::ios::binary);
             std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             const std::string face = (fonts.Faces() / "DejaVuSans.ttf").string();
             const std::string other = (fonts.Faces() / "DejaVuSans.ttX").string();
             // The other path is as long as the real one, so every position in the file stays as
             // it was, and it names a file that does not exist. All occurrences are changed; the
             // search goes on from at + 1 and cannot find the same place again.
             for (std::size_t at = text.find(face); at != std::string::npos; at = text.find(face, at + 1))
                 text.replace(at, face.size(), other);
             std::ofstream(fonts.Saved(), std::ios::binary | std::ios::trunc) << text;
         },
         false},
        {"the cache folder writable by others", [](PrivateFonts& fonts) { ::chmod(fonts.CacheFolder().c_str(), 0777); },
         false},
        {"the file writable by others", [](PrivateFonts& fonts) { ::chmod(fonts.Saved().c_str(), 0666); }, false},
        {"the file a link to a copy",
         [](PrivateFonts& fonts) {
             // The same bytes can still be read through the same path, so the link itself is the
             // only thing that differs.
             fs::rename(fonts.Saved(), fonts.CacheFolder() / "copy");
             fs::create_symlink(fonts.CacheFolder() / "copy", fonts.Saved());
         },
         false},
    };
    int index = 0;
    for (const LaterStart& later : cases) {
        SCOPED_TRACE(later.name);
        // A numbered folder for each case, so no case meets another's fonts, cache or changed
        // modes.
        PrivateFonts fonts(top_ / std::to_string(index++));
        const auto expected = FontconfigAnswers();
        // Without this, a configuration that finds nothing would give equal lists of empty
        // answers, and the comparisons below would pass without proving anything.
        ASSERT_TRUE(expected[0].has_value()) << "the private fontconfig finds no face";
        {
            // The first matcher ends with this block, as a program's would, before its file is
            // looked for and changed.
            FontMatcher first(fonts.Place());
            EXPECT_EQ(Answers(first), expected);
            EXPECT_TRUE(first.LoadedFontconfig());
        }
        // A file that was never saved would also send the next start to fontconfig, and the cases
        // that expect this would pass for the wrong reason.
        ASSERT_TRUE(fs::exists(fonts.Saved()));
        later.between(fonts);

        FontMatcher next(fonts.Place());
        // Compared with a new answer rather than with expected, because a change such as removing
        // the bold face may alter what is right.
        EXPECT_EQ(Answers(next), FontconfigAnswers());
        // The flag is the matcher's own: FontconfigAnswers has just loaded fontconfig in this
        // process, and the unchanged case still expects false here.
        EXPECT_EQ(next.LoadedFontconfig(), !later.fromFile);
    }
}

// Three starts: one saves, one meets the changed face and loads fontconfig, and the third must
// find the file renewed by the second.
TEST_F(SavedFaceChoicesTest, AStartAfterAStaleFileSavesFreshAnswersForTheNext)
{
    PrivateFonts fonts(top_ / "fonts");
    {
        FontMatcher first(fonts.Place());
        Answers(first);
    }
    Later(fonts.Faces() / "DejaVuSans.ttf");
    {
        FontMatcher stale(fonts.Place());
        Answers(stale);
        EXPECT_TRUE(stale.LoadedFontconfig());
    }
    FontMatcher next(fonts.Place());
    EXPECT_EQ(Answers(next), FontconfigAnswers());
    EXPECT_FALSE(next.LoadedFontconfig());
    // Masked to the nine permission bits, which must be exactly 0600 here and 0700 for the folder.
    EXPECT_EQ(fs::status(fonts.Saved()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fonts.CacheFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Unlike LaterStart, the change comes before any start, so there are no saved answers yet.
struct UnusablePlace {
    const char* name;
    std::function<void(PrivateFonts&)> make;
};

TEST_F(SavedFaceChoicesTest, AnUnusableCacheFolderLeavesTheFacesToFontconfig)
{
    const std::vector<UnusablePlace> cases = {
        {"a file where the folder would be", [](PrivateFonts& fonts) { std::ofstream(fonts.CacheFolder()) << "x"; }},
        {"a folder others may write",
         [](PrivateFonts& fonts) {
             // The mode is set in a separate call because the umask would take write bits away
             // from a folder created with 0777.
             fs::create_directory(fonts.CacheFolder());
             ::chmod(fonts.CacheFolder().c_str(), 0777);
         }},
        {"a folder where the file would be", [](PrivateFonts& fonts) { fs::create_directories(fonts.Saved()); }},
    };
    int index = 0;
    for (const UnusablePlace& place : cases) {
        SCOPED_TRACE(place.name);
        PrivateFonts fonts(top_ / std::to_string(index++));
        place.make(fonts);
        const auto expected = FontconfigAnswers();
        // The second start would show it if the first had saved its answers in spite of the place.
        for (int start = 0; start < 2; ++start) {
            FontMatcher matcher(fonts.Place());
            EXPECT_EQ(Answers(matcher), expected);
            EXPECT_TRUE(matcher.LoadedFontconfig()) << "start " << start;
        }
        // Asks for a regular file rather than for existence, since in the last case a folder
        // stands at this path.
        EXPECT_FALSE(fs::is_regular_file(fonts.Saved()));
    }
}

TEST_F(SavedFaceChoicesTest, AFileOfAnotherUserIsNotRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    PrivateFonts fonts(top_ / "fonts");
    {
        FontMatcher first(fonts.Place());
        Answers(first);
    }
    // Bytes and permissions stay as they were, and the superuser can read the file whoever owns
    // it, so only its owner can be the reason to pass it over.
    ASSERT_EQ(::chown(fonts.Saved().c_str(), 65534, 65534), 0);
    FontMatcher next(fonts.Place());
    EXPECT_EQ(Answers(next), FontconfigAnswers());
    EXPECT_TRUE(next.LoadedFontconfig());
}

TEST_F(SavedFaceChoicesTest, TheDevicePlaceIsInTheDeviceRootAndNamedForTheEnvironment)
{
    testing_support::ScopedEnvironment environment;
    environment.Set("CE_DEVICE_ROOT", (top_ / "device").string());
    // The file need not exist: no matcher is made in this test, and only the variable's value
    // matters to the name.
    environment.Set("FONTCONFIG_FILE", "/first.conf");
    // A device not made yet gets no cache folder from drawing text.
    EXPECT_FALSE(ce::gdi::DeviceSavedChoices());
    fs::create_directory(top_ / "device");
    ::chmod((top_ / "device").c_str(), 0700);
    const auto first = ce::gdi::DeviceSavedChoices();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent_path(), top_ / "device" / "cache");
    environment.Set("FONTCONFIG_FILE", "/second.conf");
    const auto second = ce::gdi::DeviceSavedChoices();
    ASSERT_TRUE(second);
    // The folder is the same for both, so programs with different font configurations do not share
    // one file of answers.
    EXPECT_NE(first->filename(), second->filename());
    // A device root others may write is refused, and nothing is saved in it.
    ::chmod((top_ / "device").c_str(), 0777);
    EXPECT_FALSE(ce::gdi::DeviceSavedChoices());
}

} // namespace
