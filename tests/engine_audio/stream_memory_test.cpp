// A 38 MB MP3 (the largest import a user can choose) plays as a streamed clip with bounded
// memory. The file is made here: a few seconds encoded once, their frames repeated.
#include "audio_test_util.h"
#include "sound_files.h"
#include "support/needs.h"

#include <unistd.h>

#include <fstream>

using namespace audiotest;

namespace
{
std::int64_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (std::int64_t) resident * ::sysconf (_SC_PAGESIZE);
}

// MP3 frame length from its header (MPEG-1 layer III only, which is what we encode).
std::size_t frameLength (const unsigned char* h)
{
    static const int kbps[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int rates[4] = { 44100, 48000, 32000, 0 };
    const int br = kbps[h[2] >> 4], rate = rates[(h[2] >> 2) & 3];
    return br == 0 || rate == 0 ? 0 : (std::size_t) (144 * br * 1000 / rate + ((h[2] >> 1) & 1));
}

// Writes an MP3 of just under maxBytes: the audio frames of a short encoded tone, repeated.
bool makeLongMp3 (const std::filesystem::path& path, std::size_t maxBytes, double& seconds)
{
    const auto seed = path.parent_path() / "seed.mp3";
    const int rate = 44100;
    if (! writeSound (seed, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, rate, 2, testTone (rate, 2, 8.0, 300.0), SF_BITRATE_MODE_CONSTANT))
        return false;
    const auto bytes = readBytes (seed);
    // Keep whole audio frames only: no tags, no information frame.
    std::vector<unsigned char> frames;
    std::size_t pos = 0;
    if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
        pos = 10 + (((std::size_t) bytes[6] << 21) | ((std::size_t) bytes[7] << 14) | ((std::size_t) bytes[8] << 7) | bytes[9]);
    std::size_t count = 0, kept = 0;
    while (pos + 4 <= bytes.size() && bytes[pos] == 0xFF && (bytes[pos + 1] & 0xE0) == 0xE0)
    {
        const auto len = frameLength (&bytes[pos]);
        if (len == 0 || pos + len > bytes.size())
            break;
        const std::string head (bytes.begin() + (std::ptrdiff_t) pos, bytes.begin() + (std::ptrdiff_t) std::min (pos + 64, bytes.size()));
        if (count++ > 0 || (head.find ("Xing") == std::string::npos && head.find ("Info") == std::string::npos))
            ++kept, frames.insert (frames.end(), bytes.begin() + (std::ptrdiff_t) pos, bytes.begin() + (std::ptrdiff_t) (pos + len));
        pos += len;
    }
    if (frames.empty())
        return false;
    std::ofstream out (path, std::ios::binary);
    std::size_t written = 0, frameCount = 0;
    const double framesPerByte = (double) kept / (double) frames.size();
    while (written + frames.size() <= maxBytes)
    {
        out.write ((const char*) frames.data(), (std::streamsize) frames.size());
        written += frames.size();
    }
    frameCount = (std::size_t) ((double) written * framesPerByte);
    seconds = (double) frameCount * 1152.0 / rate;
    return written > maxBytes / 2;
}
} // namespace

class StreamMemory : public OfflineTest
{
protected:
    void SetUp() override { startAudio (44100, 512); }
};

TEST_F (StreamMemory, A38MegabyteMp3PlaysStreamedInBoundedMemory)
{
    TRAXELO_NEEDS (canWriteMp3(), "MP3 writing in libsndfile");
    const auto dir = scratchDir();
    const auto path = dir / "long.mp3";
    double seconds = 0;
    ASSERT_TRUE (makeLongMp3 (path, 38'000'000, seconds));
    ASSERT_GT (std::filesystem::file_size (path), 30'000'000u);
    ASSERT_GT (seconds, 600.0);

    const auto before = residentBytes();
    std::int64_t peak = before;
    auto job = loadClip ("file://" + path.string(), LoadMode::streamed);
    job->wait();
    ASSERT_NE (job->clip(), nullptr) << job->error();
    const auto clip = job->clip();
    EXPECT_TRUE (clip->isStreamed());
    EXPECT_NEAR (clip->lengthSeconds(), seconds, 0.1);

    Voice v;
    v.setClip (clip);
    v.setLoop (true);
    v.play();
    auto& sys = AudioSystem::instance();
    for (double at : { 0.0, 300.0, seconds * 0.7, seconds - 2.0 })
    {
        if (at > 0)
            v.setPosition (at);
        TapRecorder cap;
        for (int f = 0; f < 4 * 60; ++f)
        {
            sys.renderFor (1.0 / 60);
            if (f % 30 == 0)
                peak = std::max (peak, residentBytes());
        }
        // It plays the tone (after the seek's short ramp), and keeps playing past the end.
        EXPECT_GT (rms (cap.out.l, 4096), 0.2) << "from " << at;
        EXPECT_TRUE (v.isPlaying());
    }
    EXPECT_LT (v.position(), 3.0);       // looped round to the start
    peak = std::max (peak, residentBytes());
    RecordProperty ("resident_growth_kb", (int) ((peak - before) / 1024));
    std::printf ("resident memory growth while streaming: %.1f MB\n", (double) (peak - before) / (1 << 20));
    EXPECT_LT (peak - before, 32 << 20) << "resident memory grew by " << (peak - before) / (1 << 20) << " MB";
    std::filesystem::remove (path);
}
