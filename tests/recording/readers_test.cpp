// Two readers that share no code with the recorder, Python's wave module and sox, read its files.
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace
{
struct Output
{
    std::string out, err;
    int status = -1;
};

// Runs a shell command; its standard output and its standard error are kept apart, so a warning
// a tool prints (a locale it does not know, say) never mixes into what it read.
Output run (const std::string& command, const std::filesystem::path& scratch)
{
    Output o;
    const auto errFile = scratch / "stderr.txt";
    FILE* p = ::popen ((command + " 2>'" + errFile.string() + "'").c_str(), "r");
    if (p == nullptr)
        return o;
    std::array<char, 4096> buf {};
    std::size_t n = 0;
    while ((n = std::fread (buf.data(), 1, buf.size(), p)) > 0)
        o.out.append (buf.data(), n);
    o.status = ::pclose (p);
    const auto err = rectest::readBytes (errFile);
    o.err.assign (err.begin(), err.end());
    return o;
}

std::string shellQuoted (const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// One second at 48 kHz: 100 frames at +1, 100 at -1, the rest at 0.5, fed in blocks of 256.
std::filesystem::path makeRecording (rectest::RecorderRig& rig)
{
    rig.rec->StartRecording();
    std::vector<float> all;
    all.insert (all.end(), 200, 1.0f);
    all.insert (all.end(), 200, -1.0f);
    all.insert (all.end(), 2 * 47800, 0.5f);
    for (std::size_t i = 0; i < all.size(); i += 512)
        rig.manual.feed (std::vector<float> (all.begin() + static_cast<std::ptrdiff_t> (i),
                                             all.begin() + static_cast<std::ptrdiff_t> (std::min (all.size(), i + 512))));
    rig.rec->StopRecording();
    return rig.rec->filepath;
}
} // namespace

TEST (Readers, PythonWaveReadsTheRecording)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path, {}, 48000);
    const auto file = makeRecording (rig);
    // The system's Python in isolated mode: no user site folder, no PYTHON* variables.
    const auto r = run (std::string (SYSTEM_PYTHON) + " -I " + shellQuoted (READ_WAV_PY) + " " + shellQuoted (file), d.path);
    ASSERT_EQ (r.status, 0) << r.out << r.err;
    EXPECT_EQ (r.out, "2 2 48000 48000 NONE\n"
                      "31128 x 200\n"
                      "-31128 x 200\n"
                      "16383 x 95600\n");
}

TEST (Readers, SoxReadsTheRecording)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path, {}, 48000);
    const auto file = makeRecording (rig);

    // Format fields as sox sees them; sox warns on stderr about a header that disagrees with the
    // file, and there must be no such warning.
    const auto fields = run ("for o in t r c b s; do soxi -$o " + shellQuoted (file) + "; done | tr '\\n' ' '", d.path);
    EXPECT_EQ (fields.out, "wav 48000 2 16 48000 ");
    EXPECT_EQ (fields.err, "");
    const auto duration = run ("soxi -D " + shellQuoted (file), d.path);
    EXPECT_EQ (duration.out, "1.000000\n");
    EXPECT_EQ (duration.err, "");

    // The samples, decoded by sox to raw 16-bit: identical to the file's data.
    const auto raw = d.path / "out.raw";
    const auto conv = run ("sox " + shellQuoted (file) + " -t raw -e signed-integer -b 16 -c 2 -L " + shellQuoted (raw), d.path);
    ASSERT_EQ (conv.status, 0) << conv.err;
    EXPECT_EQ (conv.out, "");
    EXPECT_EQ (conv.err, "");
    const auto decoded = rectest::readBytes (raw);
    const auto wav = rectest::readWav (file);
    ASSERT_EQ (decoded.size(), 192000u);
    EXPECT_TRUE (std::equal (decoded.begin(), decoded.end(), wav.bytes.begin() + 44));
    const auto at = [&] (std::size_t sample) { return static_cast<std::int16_t> (decoded[2 * sample] | (decoded[2 * sample + 1] << 8)); };
    EXPECT_EQ (at (0), 31128);
    EXPECT_EQ (at (200), -31128);
    EXPECT_EQ (at (95999), 16383);

    // An empty recording is a valid file of no samples for sox as well.
    rig.clock.tm_sec = 50;
    rig.rec->StartRecording();
    rig.rec->StopRecording();
    const auto empty = run ("soxi -s " + shellQuoted (rig.rec->filepath), d.path);
    EXPECT_EQ (empty.status, 0) << empty.err;
    EXPECT_EQ (empty.out, "0\n");
}
