// The loaders: every WAV sample format, MP3 (CBR, VBR, ID3), addresses, whole and streamed clips,
// the malformed corpus, cut-short files, and the probe command.
#include "audio_test_util.h"
#include "sound_files.h"

#include "engine/audio/probe.h"
#include "support/needs.h"

#include <algorithm>
#include <filesystem>

using namespace audiotest;
namespace fs = std::filesystem;

namespace
{
// Best match of b against a within +-maxLag frames (mono, channel 0), as a correlation coefficient.
double bestCorrelation (std::span<const float> a, int aCh, std::span<const float> b, int bCh, int maxLag, int& lagOut)
{
    // Both lengths are in frames, so either clip may have any channel count as long as its sample
    // count is a multiple of it.
    const auto na = a.size() / (std::size_t) aCh, nb = b.size() / (std::size_t) bCh;
    double best = -1;
    // The search covers delays from 0 to maxLag only: b may trail a but not lead it. With maxLag 0
    // the two are compared as they lie.
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double ab = 0, aa = 0, bb = 0;
        // Every third frame is enough for a correlation and cuts the work to a third. The bound on
        // i + lag keeps the read of b inside its samples when the lag pushes it towards the end.
        for (std::size_t i = 0; i + (std::size_t) lag < nb && i < na; i += 3)
        {
            const double x = a[i * (std::size_t) aCh], y = b[(i + (std::size_t) lag) * (std::size_t) bCh];
            ab += x * y; aa += x * x; bb += y * y;
        }
        // Dividing by both energies takes the level out, so a quieter copy still scores 1. The
        // tiny addend makes silence score 0 instead of dividing by zero.
        const double c = ab / std::sqrt (aa * bb + 1e-30);
        // The strict comparison keeps the smallest lag when several score the same.
        if (c > best) { best = c; lagOut = lag; }
    }
    return best;
}

// Goes through the job interface: starts the load, blocks until it ends, then copies out clip and
// error. The third field stays empty, so a test that checks the format has to use loadClipNow.
LoadResult loadWaiting (const std::string& address, LoadMode mode = LoadMode::whole)
{
    auto job = loadClip (address, mode);
    job->wait();
    return { job->clip(), job->error(), {} };
}
} // namespace

TEST (Loader, DecodesEveryWavSampleFormat)
{
    // Each tolerance sits a little above what the sample format can resolve. An 8-bit step is
    // 1/128 = 0.0078 against 0.01, and a 16-bit step is 1/32768 = 0.00003 against 0.0001.
    struct Kind { int subtype; double tolerance; const char* name; };
    const Kind kinds[] = { { SF_FORMAT_PCM_U8, 1.0 / 100, "8-bit" }, { SF_FORMAT_PCM_16, 1e-4, "16-bit" },
                           { SF_FORMAT_PCM_24, 1e-6, "24-bit" }, { SF_FORMAT_PCM_32, 1e-7, "32-bit" },
                           { SF_FORMAT_FLOAT, 1e-7, "float" } };
    const int rates[] = { 8000, 22050, 44100, 96000, 192000 };
    const auto dir = scratchDir();
    for (const auto& k : kinds)
        for (int channels : { 1, 2 })
            for (int rate : rates)
            {
                // A tenth of a second is a whole number of frames at each of these rates, such as
                // 800 at 8000 Hz and 2205 at 22050 Hz, so frame count and length can be checked
                // exactly.
                const auto tone = testTone (rate, channels, 0.1);
                const auto path = dir / ("fmt-" + std::string (k.name) + "-" + std::to_string (channels) + "-" + std::to_string (rate) + ".wav");
                ASSERT_TRUE (writeSound (path, SF_FORMAT_WAV | k.subtype, rate, channels, tone));
                const auto r = loadClipNow (path.string());
                ASSERT_TRUE (r.clip != nullptr) << path << ": " << r.error;
                EXPECT_EQ (r.clip->channels(), channels);
                EXPECT_EQ (r.clip->frequency(), rate);
                // This has to stop the test on a mismatch, because the loop below indexes the clip
                // by the size of the tone and would read past a shorter one.
                ASSERT_EQ (r.clip->frames(), (std::int64_t) (tone.size() / (std::size_t) channels)) << path;
                EXPECT_NEAR (r.clip->lengthSeconds(), 0.1, 1e-9);
                float worst = 0;
                const auto s = r.clip->samples();
                for (std::size_t i = 0; i < tone.size(); ++i)
                    worst = std::max (worst, std::abs (s[i] - tone[i]));
                EXPECT_LT (worst, k.tolerance) << path;
            }
}

TEST (Loader, DecodesMp3ConstantAndVariableRateWithTags)
{
    TRAXELO_NEEDS (canWriteMp3(), "MP3 writing in libsndfile");
    struct Case { int rate, channels, bitrateMode; bool id3; };
    // The rates cover both MPEG-1 (44100, 48000) and MPEG-2 (22050, 16000) Layer III, and each
    // bitrate mode appears at least once. Three of the five files also get a tag.
    const Case cases[] = {
        { 44100, 2, SF_BITRATE_MODE_CONSTANT, false }, { 44100, 2, SF_BITRATE_MODE_VARIABLE, true },
        { 48000, 1, SF_BITRATE_MODE_CONSTANT, true }, { 22050, 1, SF_BITRATE_MODE_VARIABLE, false },
        { 16000, 2, SF_BITRATE_MODE_AVERAGE, true },
    };
    const auto dir = scratchDir();
    for (const auto& c : cases)
    {
        const auto tone = testTone (c.rate, c.channels, 1.0, 330.0);
        const auto path = dir / ("mp3-" + std::to_string (c.rate) + "-" + std::to_string (c.channels) + "-" + std::to_string (c.bitrateMode) + ".mp3");
        ASSERT_TRUE (writeSound (path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, c.rate, c.channels, tone, c.bitrateMode));
        if (c.id3)
        {
            auto bytes = readBytes (path);
            // The tag goes in front of the encoded bytes, so the loader has to get past it before
            // it meets the first MP3 frame.
            auto tagged = id3Tag (3000);
            tagged.insert (tagged.end(), bytes.begin(), bytes.end());
            writeBytes (path, tagged);
        }
        const auto r = loadClipNow (path.string());
        ASSERT_TRUE (r.clip != nullptr) << path << ": " << r.error;
        EXPECT_EQ (r.format, "MP3");
        EXPECT_EQ (r.clip->channels(), c.channels);
        EXPECT_EQ (r.clip->frequency(), c.rate);
        // Within a couple of MP3 frames of the source, and sounding like it.
        EXPECT_NEAR ((double) r.clip->frames(), c.rate * 1.0, 2 * 1152.0 + 1) << path;
        // Encoding and decoding shift the sound later by an amount that is not fixed here, so the
        // best match is searched up to 2400 frames, a little over two frames of 1152. The lag
        // itself is not checked.
        int lag = 0;
        const double corr = bestCorrelation (tone, c.channels, r.clip->samples(), c.channels, 2400, lag);
        EXPECT_GT (corr, 0.98) << path;
        // The correlation above ignores level, so loudness is checked on its own: 0.5 dB allows
        // about 6 percent either way.
        std::vector<float> decoded (r.clip->samples().begin(), r.clip->samples().end());
        EXPECT_NEAR (db (rms (decoded) / rms (tone)), 0.0, 0.5) << path;
    }
}

TEST (Loader, AcceptsPathsAndFileAddresses)
{
    const auto dir = scratchDir() / "with space";
    fs::create_directories (dir);
    const auto path = dir / "tone.wav";
    ASSERT_TRUE (writeSound (path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, testTone (44100, 1, 0.05)));
    const auto p = path.string();
    std::string encoded = p;
    // The directory name guarantees a space to find; without one, replace would throw on the npos
    // position.
    encoded.replace (encoded.find (' '), 1, "%20");
    // An absolute path brings its own leading slash, so the second and third forms have three and
    // four slashes after the colon. Both have to reach the same file, as do the escaped space and
    // the localhost host.
    for (const auto& address : { p, "file://" + p, "file:///" + p, "file://" + encoded, "file://localhost" + p })
    {
        const auto r = loadWaiting (address);
        EXPECT_TRUE (r.clip != nullptr) << address << ": " << r.error;
        if (r.clip != nullptr)
        {
            // The clip is named after the file without directory or extension, whichever form of
            // address was used.
            EXPECT_EQ (r.clip->name(), "tone");
        }
    }
    // One address for each way to fail: a scheme other than file, a foreign host, an empty string,
    // a file that does not exist, and a directory. Each must give a message as well as a null
    // clip.
    for (const auto& address : { std::string ("http://example.invalid/x.wav"), "file://otherhost" + p, std::string(),
                                 (dir / "missing.wav").string(), dir.string() })
    {
        const auto r = loadWaiting (address);
        EXPECT_EQ (r.clip, nullptr) << address;
        EXPECT_FALSE (r.error.empty()) << address;
    }
}

TEST (Loader, ReportsProgressAndFinishesAtOne)
{
    const auto path = scratchDir() / "long.wav";
    ASSERT_TRUE (writeSound (path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, testTone (44100, 2, 20.0)));
    auto job = loadClip (path.string());
    float last = 0;
    bool monotonic = true;
    // Polls without waiting, so the number of values seen depends on the machine. A load that
    // finishes before the first poll leaves the flag true, and the exact check for 1 below still
    // applies.
    while (! job->done())
    {
        const float p = job->progress();
        monotonic = monotonic && p >= last;
        last = p;
    }
    EXPECT_TRUE (monotonic);
    EXPECT_EQ (job->progress(), 1.0f);
    EXPECT_TRUE (job->error().empty());
    ASSERT_NE (job->clip(), nullptr);
    EXPECT_EQ (job->clip()->frames(), 20 * 44100);

    // A missing file is not reported by loadClip itself: a job still comes back, and the error is
    // read from it after the wait.
    auto missing = loadClip ((scratchDir() / "nope.wav").string());
    missing->wait();
    EXPECT_EQ (missing->clip(), nullptr);
    EXPECT_NE (missing->error().find ("not found"), std::string::npos);
}

TEST (Loader, OfflineALoadIsDoneWhenItReturns)
{
    // The headless host's virtual clock waits for nobody: offline, a load takes no virtual time,
    // so a performance that plays a loaded file is the same on a loaded machine.
    const auto path = scratchDir() / "offline.wav";
    ASSERT_TRUE (writeSound (path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, testTone (44100, 2, 1.0)));
    auto& sys = AudioSystem::instance();
    ASSERT_TRUE (sys.startOffline (44100, 256));
    for (auto mode : { LoadMode::whole, LoadMode::streamed })
    {
        auto job = loadClip (path.string(), mode);
        // There is deliberately no wait() before this check; both modes have to be complete by the
        // time loadClip returns.
        EXPECT_TRUE (job->done());
        EXPECT_EQ (job->progress(), 1.0f);
        ASSERT_NE (job->clip(), nullptr);
        EXPECT_EQ (job->clip()->frames(), 44100);
    }
    sys.shutdown();
    // With the offline system shut down the load may run in the background again, so the result is
    // read only after wait().
    auto threaded = loadClip (path.string());
    threaded->wait();
    EXPECT_NE (threaded->clip(), nullptr);
}

TEST (Loader, HeaderFieldsThatLieAreCheckedOrClamped)
{
    // Built on a clean 16-bit file: the data size field at 40, the RIFF size at 4.
    const auto dir = scratchDir();
    const auto clean = dir / "clean.wav";
    ASSERT_TRUE (writeSound (clean, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, testTone (8000, 1, 0.5)));
    const auto bytes = readBytes (clean);
    // Pins the plain 44-byte header that the offsets below depend on. If another chunk stood
    // before the data, the patch at 40 would hit something else and the cases would prove nothing.
    ASSERT_EQ (std::string (bytes.begin() + 36, bytes.begin() + 40), "data");
    // Writes v into a copy of the clean file, lowest byte first as RIFF stores it (0x7FFFFFFF
    // becomes FF FF FF 7F), then cuts the copy to keep bytes and loads it. The default keep wraps
    // to the largest size_t, so min leaves the file whole.
    auto patched = [&] (std::size_t at, std::uint32_t v, std::size_t keep = (std::size_t) -1) {
        auto b = bytes;
        for (int i = 0; i < 4; ++i) b[at + (std::size_t) i] = (unsigned char) (v >> (8 * i));
        b.resize (std::min (keep, b.size()));
        const auto p = dir / "patched.wav";
        writeBytes (p, b);
        return loadClipNow (p.string());
    };
    struct Case { const char* what; std::size_t at; std::uint32_t value; std::size_t keep; std::int64_t frames; };
    // A frame count of -1 marks a case that must fail. The clean file holds 8000 × 0.5 = 4000
    // frames of two bytes; cut to 44 + 2000 bytes it has 1000 left.
    const Case cases[] = {
        { "data size 0", 40, 0, (std::size_t) -1, -1 },
        { "data size -1 (clamped to the file)", 40, 0xFFFFFFFF, (std::size_t) -1, 4000 },
        { "data size huge, cut short (keeps what is there)", 40, 0x7FFFFFFF, 44 + 2000, 1000 },
        { "RIFF size 0 (not relied on)", 4, 0, (std::size_t) -1, 4000 },
        { "RIFF size huge (not relied on)", 4, 0xFFFFFFF0, (std::size_t) -1, 4000 },
    };
    for (const auto& c : cases)
    {
        const auto r = patched (c.at, c.value, c.keep);
        if (c.frames < 0)
        {
            EXPECT_EQ (r.clip, nullptr) << c.what;
            EXPECT_EQ (r.error, "no audio data") << c.what;
        }
        else
        {
            ASSERT_NE (r.clip, nullptr) << c.what << ": " << r.error;
            EXPECT_EQ (r.clip->frames(), c.frames) << c.what;
        }
    }

    // Float samples: beyond full scale are clamped, far beyond are refused.
    for (const auto& [value, ok] : { std::pair { 1.5f, true }, std::pair { 100.0f, false } })
    {
        const auto p = dir / "float.wav";
        ASSERT_TRUE (writeSound (p, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, std::vector<float> (100, value)));
        const auto r = loadClipNow (p.string());
        EXPECT_EQ (r.clip != nullptr, ok) << value << ": " << r.error;
        if (r.clip != nullptr)
        {
            // The file holds nothing but 1.5, so a peak of exactly 1 shows that the samples were
            // limited on loading.
            EXPECT_EQ (*std::max_element (r.clip->samples().begin(), r.clip->samples().end()), 1.0f);
        }
    }
}

TEST (Loader, MalformedCorpusGivesErrorsNeverCrashes)
{
    int bad = 0;
    for (const auto& e : fs::directory_iterator (TRAXELO_CORPUS_DIR))
    {
        const auto name = e.path().filename().string();
        for (auto mode : { LoadMode::whole, LoadMode::streamed })
        {
            const auto r = loadClipNow (e.path().string(), mode);
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The prefix decides what is expected of the file, in both load modes.
            if (name.rfind ("bad-", 0) == 0)
            {
                EXPECT_EQ (r.clip, nullptr) << name;
                EXPECT_FALSE (r.error.empty()) << name;
            }
            else if (name.rfind ("seed-", 0) == 0)
            {
                EXPECT_NE (r.clip, nullptr) << name << ": " << r.error;
            }
            // Anything else is an input the fuzzer kept: it only has to come back.
        }
        // Counted outside the mode loop, so each file adds one, not two.
        bad += name.rfind ("bad-", 0) == 0;
    }
    // Guards against an empty or wrong corpus directory, with which the loop would pass without
    // testing anything.
    EXPECT_GE (bad, 50);
}

TEST (Loader, FilesCutAtAnyPointNeverCrashOrGrow)
{
    TRAXELO_NEEDS (canWriteMp3(), "MP3 writing in libsndfile");
    const auto dir = scratchDir();
    const auto wav = dir / "cut.wav";
    const auto mp3 = dir / "cut.mp3";
    // A stereo 24-bit frame takes six bytes, so many cuts fall inside a frame or even inside a
    // sample.
    ASSERT_TRUE (writeSound (wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 2, testTone (22050, 2, 0.2)));
    ASSERT_TRUE (writeSound (mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 2, testTone (22050, 2, 0.5)));
    for (const auto& whole : { wav, mp3 })
    {
        const auto bytes = readBytes (whole);
        const auto full = loadClipNow (whole.string());
        ASSERT_NE (full.clip, nullptr);
        // The step grows with the position: every byte up to 8, then 10, 12, 14, 16, 19 and so on.
        // Headers are cut densely while the long run of audio costs few loads. The first round is
        // an empty file.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 8)
        {
            const auto p = dir / ("prefix" + whole.extension().string());
            writeBytes (p, { bytes.begin(), bytes.begin() + (std::ptrdiff_t) cut });
            const auto r = loadClipNow (p.string());
            // Exactly one of clip and error must be present. A clip with a message fails, and so
            // does a null clip without one.
            EXPECT_TRUE ((r.clip == nullptr) != r.error.empty()) << cut;
            if (r.clip != nullptr)
            {
                // The allowance is one MP3 frame of 1152, for a length that comes out slightly
                // differently on a cut file. Beyond that, a prefix must not claim more audio than
                // the whole.
                EXPECT_LE (r.clip->frames(), full.clip->frames() + 1152) << cut;
            }
        }
    }
}

TEST (Probe, PrintsFormatLengthAndPeakOrTheErrorAndExitsThreeOnFailure)
{
    const auto dir = scratchDir();
    const auto good = (dir / "probe.wav").string();
    ASSERT_TRUE (writeSound (good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, testTone (48000, 2, 1.5)));
    const auto bad = std::string (TRAXELO_CORPUS_DIR) + "/bad-data-size-0.wav";
    std::string cmd = "probe";
    // The first entry stands for the command name, and the files follow. The array only points
    // into the strings, so they have to outlive both calls.
    std::vector<char*> argv = { cmd.data(), const_cast<char*> (good.c_str()) };
    testing::internal::CaptureStdout();
    EXPECT_EQ (probeMain ((int) argv.size(), argv.data()), 0);
    const auto out = testing::internal::GetCapturedStdout();
    // One and a half seconds at 48000 Hz gives the 72000 frames. The text ends at 0.50, so further
    // digits of the peak would still match.
    EXPECT_NE (out.find ("WAV 16-bit PCM, 2 ch, 48000 Hz, 72000 frames, 1.500 s, peak 0.50"), std::string::npos) << out;

    // The good file stays in the list, so the second run shows that a single failing file is
    // enough for exit code 3.
    argv.push_back (const_cast<char*> (bad.c_str()));
    testing::internal::CaptureStdout();
    EXPECT_EQ (probeMain ((int) argv.size(), argv.data()), 3);
    const auto both = testing::internal::GetCapturedStdout();
    EXPECT_NE (both.find ("bad-data-size-0.wav: error: no audio data"), std::string::npos) << both;
}

//-------------------------------------------------------------------------------------------------
class Streaming : public OfflineTest
{
protected:
    // The output runs at the rate of the files written below.
    void SetUp() override { startAudio (44100, 512); }
};

TEST_F (Streaming, StreamedClipSoundsLikeTheWholeOneAndSeeks)
{
    TRAXELO_NEEDS (canWriteMp3(), "MP3 writing in libsndfile");
    const auto dir = scratchDir();
    for (const auto& [name, format] : { std::pair { "stream.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
                                        std::pair { "stream.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III } })
    {
        const auto path = dir / name;
        ASSERT_TRUE (writeSound (path, format, 44100, 1, testTone (44100, 1, 12.0, 220.0)));
        const auto whole = loadClipNow (path.string(), LoadMode::whole);
        const auto streamed = loadClipNow (path.string(), LoadMode::streamed);
        ASSERT_NE (streamed.clip, nullptr) << streamed.error;
        EXPECT_TRUE (streamed.clip->isStreamed());
        // A streamed clip exposes no samples, which is why the comparison has to be made on
        // rendered output.
        EXPECT_TRUE (streamed.clip->samples().empty());
        EXPECT_EQ (streamed.clip->frames(), whole.clip->frames());

        // Played side by side, the streamed one negated by the mix: whole - streamed = 0,
        // through the head, the ring, a seek far ahead and a loop back to the start.
        Voice a, b;
        a.setClip (whole.clip);
        b.setClip (streamed.clip);
        for (auto* v : { &a, &b }) v->setLoop (true);
        // Hard left and hard right put each voice on its own output channel, so left minus right
        // compares the two frame by frame.
        a.setPan (-1.0f);
        b.setPan (1.0f);
        // Renders in steps of 1/60 s, 735 frames each, so 4 seconds take 240 steps. The recorder
        // is new for each call, and a reported frame number counts from the start of that call.
        auto compare = [&] (double seconds) {
            TapRecorder cap;
            for (int f = 0; f < (int) (seconds * 60); ++f)
                AudioSystem::instance().renderFor (1.0 / 60);
            // WAV seeks are exact; an MP3 decoder restarted by a seek may round the last bit of
            // a sample differently.
            const float tolerance = fs::path (name).extension() == ".mp3" ? 1e-6f : 0.0f;
            std::size_t firstDiff = 0;
            // The size check comes first so that the index stays in range when no difference is
            // found; firstDiff then equals the size.
            while (firstDiff < cap.out.size() && std::abs (cap.out.l[firstDiff] - cap.out.r[firstDiff]) <= tolerance)
                ++firstDiff;
            EXPECT_EQ (firstDiff, cap.out.size()) << name << " differs from frame " << firstDiff;
            // Two silent channels would match perfectly, so the streamed side must also be
            // audible.
            EXPECT_GT (rms (cap.out.r), 0.3) << name;
        };
        {
            // Both starts share one batch so that the voices begin together; an offset of a single
            // frame would show up as a difference. The inner scope ends the batch before any
            // rendering.
            CommandBatch batch;
            a.play();
            b.play();
        }
        compare (4.0);
        {
            // The seek jumps from about 4 s to 9.5 s, again in one batch for both voices. The next
            // 4 seconds then cover roughly 2.5 s to the end of the 12 s tone and 1.5 s after the
            // loop.
            CommandBatch batch;
            a.setPosition (9.5);
            b.setPosition (9.5);
        }
        compare (4.0);     // runs past the end and loops back into the head
        EXPECT_TRUE (b.isPlaying());
    }
}
