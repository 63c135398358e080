/*
 * Runs the file system against real files in a temporary directory that each test gets fresh and
 * loses afterwards. The fixture builds the tree, collects logged warnings and clears the recorded
 * misses, which are global, before and after every test. The tests then go from plain lookup
 * through required files and whole-file reads to the choice of the writable directory, where
 * environment variables are swapped for the length of a scope.
 */
#include "engine/files/file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"

using namespace loom;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope (nothing: unset), then puts it back.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the variable is changed, since the pointer from getenv
        // may not survive a later setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object. String literals do.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and
        // afterwards the pattern holds the name of the created directory.
        std::string pattern = (fs::temp_directory_path() / "loom-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Diagnostics::clear();
        // The sink captures the fixture, so TearDown has to unset it before the fixture is
        // destroyed.
        log::setSink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning) warnings.emplace_back(text);
        });
    }
    void TearDown() override {
        log::setSink(nullptr);
        Diagnostics::clear();
        fs::remove_all(dir_);
    }

    std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
    void make(const std::string& rel, const std::string& text = "x") {
        fs::create_directories(fs::path(at(rel)).parent_path());
        // The stream is a temporary: it closes at the end of this statement, so the text is in the
        // file before a test looks for it.
        std::ofstream(at(rel), std::ios::binary) << text;
    }
    // Asset root "assets" with search paths "p1", "p2" and the absolute "<dir>/abs".
    FileSystem assets() {
        FileSystem files;
        // The root and p1 are given with a trailing slash and p2 without one, so the expected
        // paths hold only if both spellings join with a single slash.
        files.setAssetRoot(at("assets/"));
        files.addSearchPath("p1/");
        files.addSearchPath("p2");
        files.addSearchPath(at("abs"));
        return files;
    }

    std::vector<std::string> warnings;

private:
    std::string dir_;
};

TEST_F(FileSystemTest, ANameIsLookedUpUnderTheRootFirstThenEachSearchPathInOrder) {
    for (const char* f : {"assets/a.txt", "assets/p1/a.txt", "assets/p1/c.txt", "assets/p1/sub/e.txt",
                          "assets/p2/b.txt", "assets/p2/c.txt", "assets/p2/f.txt", "abs/c.txt", "abs/d.txt"}) {
        make(f);
    }
    fs::create_directories(at("assets/p1/f.txt"));  // a folder of that name is no file
    FileSystem files = assets();
    // For c.txt the root has nothing and p1, p2 and abs all have one, so p1 wins as the first
    // search path. For f.txt the folder in p1 is passed over and p2 answers. An empty name
    // resolves to nothing, although the root itself exists.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "assets/a.txt"},         {"b.txt", "assets/p2/b.txt"}, {"c.txt", "assets/p1/c.txt"},
        {"d.txt", "abs/d.txt"},            {"sub/e.txt", "assets/p1/sub/e.txt"}, {"f.txt", "assets/p2/f.txt"},
        {"p2/b.txt", "assets/p2/b.txt"},   {"nowhere.txt", nullptr},     {"", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(files.resolve(name), expected ? at(expected) : "") << name;
    }
}

TEST_F(FileSystemTest, AnAbsoluteNameIsTakenAsItIsAndNeverSearched) {
    make("abs/d.txt");
    make("assets/" + at("gone.txt"));  // what a search under the root would wrongly find
    make("assets/p1/" + at("gone.txt"));
    FileSystem files = assets();
    EXPECT_EQ(files.resolve(at("abs/d.txt")), at("abs/d.txt"));
    EXPECT_EQ(files.resolve(at("gone.txt")), "");
}

TEST_F(FileSystemTest, AMissIsRecordedForTheAssetCheckWithAWarning) {
    make("assets/here.png");
    FileSystem files = assets();
    EXPECT_EQ(files.resolve("quiet.png"), "");  // a plain lookup records nothing
    EXPECT_EQ(files.require("here.png"), at("assets/here.png"));
    EXPECT_TRUE(Diagnostics::misses().empty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(files.require("misc/missing.png"), "");
    ASSERT_EQ(Diagnostics::misses().size(), 1u);
    EXPECT_EQ(Diagnostics::misses()[0].kind, MissKind::File);
    EXPECT_EQ(Diagnostics::misses()[0].what, "misc/missing.png");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("misc/missing.png"), std::string::npos) << warnings[0];
}

TEST_F(FileSystemTest, ReadTextGivesTheWholeFileOrNothingWithAMissRecorded) {
    // The explicit length carries the text past the embedded null. It counts 23 written characters
    // and the literal's own closing null, so that last byte must come back as well.
    std::string text("line one\r\nnul \0 inside\n", 24);
    make("assets/p2/rules.txt", text);
    FileSystem files = assets();
    EXPECT_EQ(files.readText("rules.txt"), text);
    EXPECT_EQ(files.readBytes("rules.txt"), text);
    EXPECT_EQ(files.readText("absent.txt"), std::nullopt);
    // The two successful reads above left no miss behind, so the single entry belongs to
    // absent.txt.
    ASSERT_EQ(Diagnostics::misses().size(), 1u);
    EXPECT_EQ(Diagnostics::misses()[0].what, "absent.txt");
}

TEST_F(FileSystemTest, TheWritableDirectoryIsCreatedWhenSet) {
    FileSystem files;
    files.setWritableDir(at("data/a/b/"));
    EXPECT_TRUE(fs::is_directory(at("data/a/b")));
    EXPECT_EQ(files.writableDir(), at("data/a/b"));
    EXPECT_EQ(files.writablePath("GalleryImageName.png"), at("data/a/b/GalleryImageName.png"));
}

TEST_F(FileSystemTest, TheDefaultWritableDirectoryIsMadeInTheUsersDataFolder) {
    // HOME is redirected for the whole test, so the fallback below lands in the temporary
    // directory and not in the real home of whoever runs it.
    EnvVar home("HOME", at("home"));
    {
        EnvVar xdg("XDG_DATA_HOME", at("xdg"));
        FileSystem files;
        EXPECT_EQ(files.writablePath("settings.sqlite"), at("xdg/RunwayDreamsAtelier/settings.sqlite"));
        EXPECT_TRUE(fs::is_directory(at("xdg/RunwayDreamsAtelier")));
    }
    // The inner scope has already put the variable back to what the machine had. It must be unset
    // here for the path under HOME to be chosen.
    EnvVar noXdg("XDG_DATA_HOME", std::nullopt);
    FileSystem files;
    EXPECT_EQ(files.writableDir(), at("home/.local/share/RunwayDreamsAtelier"));
    EXPECT_TRUE(fs::is_directory(at("home/.local/share/RunwayDreamsAtelier")));
}
