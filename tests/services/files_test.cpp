// ZorFiles: writing text files into folders it creates, refusing names that leave the folder,
// replacing only regular files through a temporary file, and deleting with its log lines.
#include "fixture.h"

#include "services/zor_files.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using services::ZorFiles;

namespace
{
struct Files : public ::testing::Test
{
    // Process id and test name keep tests that run at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("traxelo-files-" + std::to_string (::getpid()) + "-"
                                                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    svctest::LogRecorder rec;
    void SetUp() override
    {
        // A run that was cut short may have left a folder of the same name, and the tests compare
        // complete listings.
        fs::remove_all (dir);
        fs::create_directories (dir);
        engine::log().setStderr (false);
    }
    void TearDown() override
    {
        engine::log().setStderr (true);
        fs::remove_all (dir);
    }
    static std::string read (const fs::path& p)
    {
        // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
        // string, so an empty result does not prove that the file exists.
        std::ifstream in (p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> entries (const fs::path& d) const
    {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator (d))
            out.push_back (e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort (out.begin(), out.end());
        return out;
    }
};

TEST_F (Files, CreateMakesTheFolderAndWritesUtf8)
{
    const auto folder = (dir / "a" / "b").string();
    ZorFiles::Create (folder, "note.txt", "Grüße\n");
    EXPECT_EQ (read (dir / "a" / "b" / "note.txt"), "Grüße\n");     // no byte-order mark
    EXPECT_TRUE (rec.contains ("ZorFiles: Created file: " + folder + "/note.txt"));

    ZorFiles::Create (folder, "note.txt", std::string (300000, 'x'));    // more than one write buffer
    EXPECT_EQ (read (dir / "a" / "b" / "note.txt"), std::string (300000, 'x'));
    ZorFiles::Create (folder, "note.txt", "");
    EXPECT_EQ (read (dir / "a" / "b" / "note.txt"), "");
    // Proves that the emptied file still exists, which the read above cannot, and that no
    // temporary file stays beside it.
    EXPECT_EQ (entries (dir / "a" / "b"), std::vector<std::string> { "note.txt" });
}

TEST_F (Files, CreateRefusesNamesThatLeaveTheFolder)
{
    fs::create_directories (dir / "inside");
    // The last name is given its length of 8, because without it the string would end at the zero
    // byte and be a plain "nul". The absolute path matters because joining it to a folder with the
    // path operator drops the folder.
    const std::vector<std::string> names { "", ".", "..", "../escape.txt", "sub/file.txt", "/etc/passwd", "a\\b.txt",
                                           std::string ("nul\0.txt", 8) };
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_THROW (ZorFiles::Create ((dir / "inside").string(), name, "x"), std::runtime_error);
    }
    EXPECT_THROW (ZorFiles::Create ("", "file.txt", "x"), std::runtime_error);
    EXPECT_TRUE (entries (dir / "inside").empty());
    // The parent is listed too, since "../escape.txt" would have landed there.
    EXPECT_EQ (entries (dir), std::vector<std::string> { "inside" });
}

TEST_F (Files, CreateReplacesOnlyARegularFile)
{
    fs::create_directories (dir / "taken");
    std::ofstream (dir / "real.txt") << "keep";
    // The link points to a regular file, so a check that follows links would accept it, and
    // writing through it would change real.txt.
    fs::create_symlink (dir / "real.txt", dir / "link.txt");
    EXPECT_THROW (ZorFiles::Create (dir.string(), "taken", "x"), std::runtime_error);
    EXPECT_THROW (ZorFiles::Create (dir.string(), "link.txt", "x"), std::runtime_error);
    EXPECT_EQ (read (dir / "real.txt"), "keep");
    EXPECT_TRUE (fs::is_symlink (dir / "link.txt"));
    // Nothing was added by the two refused calls, not even a temporary file.
    EXPECT_EQ (entries (dir), (std::vector<std::string> { "link.txt", "real.txt", "taken" }));

    // A read-only folder: the write fails and leaves nothing behind.
    if (::geteuid() != 0)
    {
        // Without write permission the folder can still be listed but no file can be created in
        // it. Root ignores these bits, so the step is skipped for root.
        fs::permissions (dir / "taken", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW (ZorFiles::Create ((dir / "taken").string(), "f.txt", "x"), std::runtime_error);
        // Restored before the checks, so that TearDown could also delete a file left inside.
        fs::permissions (dir / "taken", fs::perms::owner_all);
        EXPECT_TRUE (entries (dir / "taken").empty());
    }
}

TEST_F (Files, DeleteRemovesFilesAndWarnsOtherwise)
{
    std::ofstream (dir / "old.txt") << "x";
    fs::create_directories (dir / "folder");
    const auto file = (dir / "old.txt").string(), missing = (dir / "none.txt").string(), folder = (dir / "folder").string();
    ZorFiles::Delete (file);
    ZorFiles::Delete (missing);
    // A folder is treated like a missing file: it stays, and the call logs a warning where Create
    // would throw.
    ZorFiles::Delete (folder);
    EXPECT_FALSE (fs::exists (file));
    EXPECT_TRUE (fs::is_directory (folder));
    // Comparing whole lists also fixes the number of entries: one success, and below it two
    // warnings in the order of the calls.
    EXPECT_EQ (rec.at (engine::LogLevel::info), std::vector<std::string> { "ZorFiles: " + file + " deleted successfully!" });
    EXPECT_EQ (rec.at (engine::LogLevel::warning),
               (std::vector<std::string> { "ZorFiles: " + missing + " not found!", "ZorFiles: " + folder + " not found!" }));
}

TEST_F (Files, OneLiveInstance)
{
    svctest::World w;
    auto& first = w.e.createObject ("ZorFiles").addComponent<ZorFiles>();
    auto& second = w.e.createObject ("ZorFiles").addComponent<ZorFiles>();
    EXPECT_EQ (ZorFiles::Instance, &first);
    // No frame has run, so the second object must already be marked as destroyed when addComponent
    // returns.
    EXPECT_TRUE (second.object().isDestroyed());
    EXPECT_TRUE (first.object().survivesScreenChange());
}
} // namespace
