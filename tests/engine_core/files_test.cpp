// Files written on request: beside the target, renamed over a regular file only. Whatever else
// stands at the target (a FIFO, a folder, a link, a device node) is refused and left as it was.
#include "support/scratch_dir.h"
#include "engine/core/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A scratch folder of the test's own, removed with everything in it.
struct Scratch : testsupport::ScratchDir
{
    Scratch() : ScratchDir ("traxelo-files") {}
};

std::string readAll (const fs::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Nothing but the target and what the test put there: no temporary file left behind.
std::size_t entries (const fs::path& dir)
{
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator (dir))
        ++n;
    return n;
}
} // namespace

TEST (Files, OnlyARegularFileIsReplaced)
{
    enum Kind { absent, regular, fifo, folder, link, device };
    struct Case { const char* what; Kind kind; bool written; const char* why; };
    const Case cases[] = {
        { "nothing there", absent, true, "" },
        { "a regular file", regular, true, "" },
        { "a FIFO", fifo, false, "is a FIFO, not a regular file" },
        { "a directory", folder, false, "is a directory, not a regular file" },
        { "a link to a file", link, false, "is a link, not a regular file" },
        { "a device node", device, false, "is a character device, not a regular file" },
    };
    for (const auto& c : cases)
    {
        Scratch s;
        const auto target = s.path / "out.json";
        const auto victim = s.path / "victim.txt";
        std::ofstream (victim) << "keep";
        switch (c.kind)
        {
            case absent: break;
            case regular: std::ofstream (target) << "old"; break;
            case fifo: ASSERT_EQ (::mkfifo (target.c_str(), 0644), 0); break;
            case folder: fs::create_directory (target); std::ofstream (target / "inside") << "keep"; break;
            case link: fs::create_symlink (victim, target); break;
            case device:
                // The same node as /dev/null, made in the test's own folder.
                if (::geteuid() != 0 || ::mknod (target.c_str(), S_IFCHR | 0666, ::makedev (1, 3)) != 0)
                {
                    std::cout << "skipped: making a device node needs root\n";
                    continue;
                }
                break;
        }
        const auto before = entries (s.path);
        std::string error;
        const bool ok = engine::files::writeReplacing (target, "{\"new\": 1}\n", error);
        EXPECT_EQ (ok, c.written) << c.what << ": " << error;
        EXPECT_EQ (entries (s.path), before + (c.kind == absent ? 1 : 0)) << c.what << ": a temporary file is left";
        EXPECT_EQ (readAll (victim), "keep") << c.what;
        const auto type = fs::symlink_status (target).type();
        if (c.written)
        {
            EXPECT_EQ (type, fs::file_type::regular) << c.what;
            EXPECT_EQ (readAll (target), "{\"new\": 1}\n") << c.what;
            continue;
        }
        EXPECT_NE (error.find (c.why), std::string::npos) << c.what << ": " << error;
        const fs::file_type expected[] = { fs::file_type::not_found, fs::file_type::regular, fs::file_type::fifo,
                                           fs::file_type::directory, fs::file_type::symlink, fs::file_type::character };
        EXPECT_EQ (type, expected[c.kind]) << c.what << " was replaced";
        if (c.kind == folder)
        {
            EXPECT_EQ (readAll (target / "inside"), "keep");
        }
    }
}

TEST (Files, AFailedWriteLeavesTheTargetAsItWas)
{
    Scratch s;
    const auto target = s.path / "shot.png";
    std::ofstream (target) << "the old picture";
    {
        engine::files::ReplacingFile f;
        std::string error;
        ASSERT_TRUE (f.open (target, error)) << error;
        ASSERT_TRUE (f.write ("half", 4, error));
        // Abandoned (as when encoding fails): the target keeps its old content, no trace left.
    }
    EXPECT_EQ (readAll (target), "the old picture");
    EXPECT_EQ (entries (s.path), 1u);

    // A missing folder, an empty name and a name that is a folder are refused with a reason.
    std::string error;
    EXPECT_FALSE (engine::files::writeReplacing (s.path / "no" / "such" / "x.json", "x", error));
    EXPECT_NE (error.find ("cannot create a file in"), std::string::npos) << error;
    EXPECT_FALSE (engine::files::writeReplacing ("", "x", error));
    EXPECT_NE (error.find ("no file name"), std::string::npos) << error;
    EXPECT_FALSE (engine::files::writeReplacing (s.path / "sub" / "", "x", error));
    EXPECT_NE (error.find ("names a folder"), std::string::npos) << error;
}

TEST (Files, ALinkOfTheAppsOwnIsReplacedNotFollowed)
{
    // The recorder's note in the data folder: a link standing at its name is replaced by the
    // note, and what the link pointed at is untouched.
    Scratch s;
    const auto victim = s.path / "victim.txt";
    std::ofstream (victim) << "keep";
    const auto note = s.path / "recording.open";
    fs::create_symlink (victim, note);
    std::string error;
    ASSERT_TRUE (engine::files::writeReplacing (note, "/a/path\n", error, true)) << error;
    EXPECT_FALSE (fs::is_symlink (note));
    EXPECT_EQ (readAll (note), "/a/path\n");
    EXPECT_EQ (readAll (victim), "keep");
}
