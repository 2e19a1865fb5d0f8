// The WAV format of the recorder: the header byte for byte, the sample conversion, appending
// with failures, and the repair of unfinished files.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>

using recording::wav::headerSize;

// Checks the format from the bottom up: first the pure functions on bytes and single samples, then
// File and repair on real files in a scratch folder. The file tests read back through
// rectest::readWav, which relies on parseHeader, so the header is first compared with a table
// written out by hand rather than only with the code's own reader. Every size follows from the
// file length: the RIFF size is length minus 8 and the data size length minus 44.
TEST (Wav, HeaderIsTheFortyFourBytesOfTheTable)
{
    // 48 kHz, one second of stereo 16-bit audio.
    const auto h = recording::wav::makeHeader (48000, 44 + 192000);
    // Numbers are stored low byte first: 192036 is 0x0002EE24 and so appears as 24 EE 02 00.
    const std::uint8_t expected[44] = {
        'R', 'I', 'F', 'F',   0x24, 0xEE, 0x02, 0x00,       // 192036 = length - 8
        'W', 'A', 'V', 'E',   'f', 'm', 't', ' ',
        16, 0, 0, 0,          1, 0,   2, 0,                 // PCM, 2 channels
        0x80, 0xBB, 0, 0,                                   // 48000
        0x00, 0xEE, 0x02, 0x00,                             // 192000 bytes per second
        4, 0,                 16, 0,                        // block align, bits
        'd', 'a', 't', 'a',   0x00, 0xEE, 0x02, 0x00,       // 192000 = length - 44
    };
    ASSERT_EQ (h.size(), 44u);
    for (std::size_t i = 0; i < 44; ++i)
        EXPECT_EQ (h[i], expected[i]) << "byte " << i;

    const auto empty = recording::wav::parseHeader (recording::wav::makeHeader (44100, 44));
    ASSERT_TRUE (empty);
    EXPECT_EQ (empty->chunkSize, 36u);
    EXPECT_EQ (empty->dataSize, 0u);
    EXPECT_EQ (empty->byteRate, 176400u);

    // Past 4 GiB the size fields keep the low 32 bits.
    const auto big = recording::wav::parseHeader (recording::wav::makeHeader (44100, (1ull << 32) + 100));
    ASSERT_TRUE (big);
    // With a length of 2^32 + 100, taking off 8 leaves 92 in the low 32 bits, and taking off 44
    // leaves 56.
    EXPECT_EQ (big->chunkSize, 92u);
    EXPECT_EQ (big->dataSize, 56u);
}

TEST (Wav, ConversionClampsScalesAndTruncates)
{
    struct Case { float in; std::int16_t out; };
    // The results fit a limit of 0.95 and a scale of 32767: 0.95 * 32767 is 31128.65, cut to
    // 31128, and 0.5 gives 16383.5, cut to 16383. Rounding would be one off in both. NaN needs its
    // own row because comparisons with it are false, so limits alone need not catch it.
    const Case cases[] = {
        { 1.0f, 31128 }, { -1.0f, -31128 }, { 0.5f, 16383 }, { -0.5f, -16383 },
        { 0.95f, 31128 }, { 2.5f, 31128 }, { -7.0f, -31128 },
        { 0.0f, 0 }, { -0.0f, 0 }, { 1.0e-5f, 0 }, { -1.0e-5f, 0 },      // truncation toward zero
        { 0.25f, 8191 }, { -0.25f, -8191 }, { 0.75f, 24575 }, { -0.75f, -24575 },   // x.25 and x.75 truncate
        { std::numeric_limits<float>::infinity(), 31128 },
        { -std::numeric_limits<float>::infinity(), -31128 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (recording::wav::toPcm16 (c.in), c.out) << "input " << c.in;
}

TEST (Wav, ParseRejectsOtherFormats)
{
    // The header claims 1000 bytes of file but only its 44 are passed in, so parsing does not ask
    // for the samples to be there.
    auto h = recording::wav::makeHeader (44100, 1000);
    ASSERT_TRUE (recording::wav::parseHeader (h));
    struct Case { std::size_t offset; std::uint8_t value; };
    // Each case spoils one field of a good header: the RIFF and WAVE marks, the fmt size (18, not
    // 16), the format (3, not PCM), the channels, the bits per sample and the data mark.
    for (const Case c : { Case { 0, 'X' }, Case { 8, 'X' }, Case { 16, 18 }, Case { 20, 3 }, Case { 22, 1 },
                          Case { 34, 24 }, Case { 36, 'L' } })
    {
        auto bad = h;
        bad[c.offset] = c.value;
        EXPECT_FALSE (recording::wav::parseHeader (bad)) << "offset " << c.offset;
    }
    // One byte short of a full header.
    EXPECT_FALSE (recording::wav::parseHeader (std::span<const std::uint8_t> (h.data(), 43)));
}

TEST (Wav, FileAppendsAndKeepsAValidHeader)
{
    rectest::ScratchDir d;
    const auto path = d.path / "a.wav";
    recording::wav::File f;
    std::string error;
    ASSERT_TRUE (f.create (path, 48000, error)) << error;
    // Valid before any sample arrives.
    auto w = rectest::readWav (path);
    ASSERT_TRUE (w.header);
    EXPECT_EQ (w.bytes.size(), headerSize);

    // Two stereo frames, low byte first: 1 and 2, then FF FF for -1 and 00 80 for -32768, which
    // covers the sign and the lowest value.
    const std::uint8_t frames[8] = { 1, 0, 2, 0, 0xFF, 0xFF, 0x00, 0x80 };
    ASSERT_TRUE (f.append (frames, sizeof frames));
    // Brings the sizes up to date while the file is still open: 8 bytes of data, and 36 + 8 = 44
    // for the RIFF size.
    ASSERT_TRUE (f.refreshHeader());
    w = rectest::readWav (path);
    ASSERT_TRUE (w.header);
    EXPECT_EQ (w.header->dataSize, 8u);
    EXPECT_EQ (w.header->chunkSize, 44u);
    ASSERT_TRUE (f.close());
    w = rectest::readWav (path);
    EXPECT_EQ (w.samples, (std::vector<std::int16_t> { 1, 2, -1, -32768 }));

    // Never replaces an existing file.
    recording::wav::File again;
    EXPECT_FALSE (again.create (path, 48000, error));
    EXPECT_EQ (rectest::readWav (path).samples.size(), 4u);
}

// A file size limit stands in for a full disk: a write stops part-way through a frame, and the
// next fails. The file keeps the whole frames that fit, with a header that says so.
TEST (Wav, FailedWriteCutsBackToWholeFrames)
{
    rectest::ScratchDir d;
    const auto path = d.path / "full.wav";
    recording::wav::File f;
    std::string error;
    ASSERT_TRUE (f.create (path, 44100, error)) << error;

    // Without this the signal would end the test process at the first write past the limit, and no
    // error would come back to check.
    std::signal (SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = headerSize + 1000 * 4 + 3;           // room for 1000 frames and 3 bytes
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &lim), 0);
    std::vector<std::uint8_t> chunk (600 * 4, 0x11);
    bool ok = true;
    int appends = 0;
    // Each chunk is 2400 bytes and the limit 4047. The first append reaches 2444 and fits; the
    // second would reach 4844 and fails. The cap of 10 ends the loop even if no append ever fails.
    while (ok && appends < 10)
    {
        ok = f.append (chunk.data(), chunk.size());
        ++appends;
    }
    // Lifted before the checks, since the limit holds for the whole process. It also means the
    // refused append below is due to the remembered failure, not to lack of room.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, SIG_DFL);

    EXPECT_FALSE (ok);
    EXPECT_EQ (appends, 2);
    EXPECT_TRUE (f.failed());
    EXPECT_NE (f.error().find ("full.wav"), std::string::npos);
    EXPECT_FALSE (f.append (chunk.data(), 4));          // stays failed
    EXPECT_FALSE (f.close());
    const auto w = rectest::readWav (path);
    ASSERT_TRUE (w.header);
    // 4044 bytes: the 3 bytes that still fitted after frame 1000 are gone again.
    EXPECT_EQ (w.bytes.size(), headerSize + 1000 * 4);
    EXPECT_EQ (w.header->dataSize, 1000u * 4);
}

// Only the recorder's own files are repaired: a header of another kind, one that is not there, or
// a file shorter than a header is left exactly as it was.
TEST (Wav, RepairFixesSizesFromTheLength)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> head;     // the first bytes of the file
        std::size_t dataBytes;              // bytes after them
        bool ok;
        std::uint64_t frames;
        std::uint32_t rate;
    };
    const auto stale = recording::wav::makeHeader (48000, 44);    // written at creation, never refreshed
    const auto ahead = recording::wav::makeHeader (48000, 44 + 4000);
    std::vector<std::uint8_t> foreign (44, 0);
    std::memcpy (foreign.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
    foreign[16] = 18;
    auto mono = stale;                      // 16-bit mono: another program's layout
    mono[22] = 1;
    mono[32] = 2;
    auto lying = stale;                     // size fields that disagree with each other
    lying[4] = 0x30;
    const Case cases[] = {
        { "stale header, whole frames", { stale.begin(), stale.end() }, 400, true, 100, 48000 },
        { "stale header, partial frame", { stale.begin(), stale.end() }, 403, true, 100, 48000 },
        { "sizes larger than the file", { ahead.begin(), ahead.end() }, 8, true, 2, 48000 },
        { "zero header", std::vector<std::uint8_t> (44, 0), 10, false, 0, 0 },
        { "shorter than a header", { stale.begin(), stale.begin() + 20 }, 0, false, 0, 0 },
        { "empty", {}, 0, false, 0, 0 },
        { "another program's file", foreign, 100, false, 0, 0 },
        { "a mono WAV", { mono.begin(), mono.end() }, 100, false, 0, 0 },
        { "inconsistent sizes", { lying.begin(), lying.end() }, 100, false, 0, 0 },
    };
    rectest::ScratchDir d;
    for (const auto& c : cases)
    {
        const auto path = d.path / "r.wav";
        std::filesystem::remove (path);
        {
            std::ofstream out (path, std::ios::binary);
            out.write (reinterpret_cast<const char*> (c.head.data()), static_cast<std::streamsize> (c.head.size()));
            for (std::size_t i = 0; i < c.dataBytes; ++i)
                out.put (static_cast<char> (i & 0x7f));
        }
        const auto before = rectest::readBytes (path);
        const auto r = recording::wav::repair (path);
        EXPECT_EQ (r.ok, c.ok) << c.what;
        const auto after = rectest::readWav (path);
        if (! c.ok)
        {
            EXPECT_EQ (after.bytes, before) << c.what << ": left alone";
            continue;
        }
        EXPECT_EQ (r.frames, c.frames) << c.what;
        ASSERT_TRUE (after.header) << c.what;
        EXPECT_EQ (after.bytes.size(), headerSize + c.frames * 4) << c.what;
        EXPECT_EQ (after.header->dataSize, c.frames * 4) << c.what;
        EXPECT_EQ (after.header->chunkSize, 36 + c.frames * 4) << c.what;
        EXPECT_EQ (after.header->sampleRate, c.rate) << c.what;
        // The samples themselves are untouched.
        for (std::size_t i = headerSize; i < after.bytes.size() && before.size() >= after.bytes.size(); ++i)
            ASSERT_EQ (after.bytes[i], before[i]) << c.what << " byte " << i;
    }
    EXPECT_FALSE (recording::wav::repair (d.path / "missing.wav").ok);
}

// A file being recorded is locked; a repair from elsewhere (another instance) leaves it alone.
TEST (Wav, RepairLeavesAFileThatIsBeingRecorded)
{
    rectest::ScratchDir d;
    const auto path = d.path / "r.wav";
    recording::wav::File f;
    std::string error;
    ASSERT_TRUE (f.create (path, 44100, error)) << error;
    const std::vector<std::uint8_t> chunk (4002, 3);
    f.append (chunk.data(), 4000);
    const auto before = rectest::readBytes (path);
    const auto r = recording::wav::repair (path);
    EXPECT_FALSE (r.ok);
    EXPECT_TRUE (r.inUse);
    EXPECT_EQ (rectest::readBytes (path), before);
    ASSERT_TRUE (f.close());
    EXPECT_TRUE (recording::wav::repair (path).ok);      // once closed, it is free again
}
