// Listening tests: render through the real mixer offline and check what a listener would notice,
// across a table of sample rates and block sizes.
#include "audio_test_util.h"

using namespace audiotest;

namespace
{
class Listening : public FormatTest {};

// Plays clip on a fresh voice in group g and renders seconds of output.
Output playThrough (ClipPtr clip, Group g, double seconds, float pan = 0.0f, bool loop = true)
{
    Voice v;
    v.setClip (std::move (clip));
    v.setGroup (g);
    v.setPan (pan);
    v.setLoop (loop);
    v.play();
    return render (seconds);
}
} // namespace

TEST_P (Listening, FilterCutsAboveItsCutoff)
{
    auto& mixer = AudioSystem::instance().mixer();
    const auto settle = (std::size_t) (0.2 * rate());
    const double plain = rms (playThrough (sine (1000, 1, rate()), Group::plain, 0.5).l, settle);

    mixer.setParameter ("Cut", 300);
    const double low = rms (playThrough (sine (1000, 1, rate()), Group::filter, 0.5).l, settle);
    EXPECT_GT (db (plain / low), 20.0);

    mixer.setParameter ("Cut", 10000);
    render (0.3);     // let the cut-off glide up and the old tail die
    const double high = rms (playThrough (sine (1000, 1, rate()), Group::filter, 0.5).l, settle);
    EXPECT_LT (std::abs (db (plain / high)), 3.0);
}

// The filter's response worked out from its design: a resonant two-pole low-pass with
// Q = 0.707 + 2.5 x Res followed by a Butterworth two-pole (Q = 1/sqrt 2), both at the cut-off,
// 24 dB per octave in all. Each stage has the analog response 1 / (1 - w^2 + j w / Q) at
// w = f / cut; the digital filter meets it with the bilinear frequency map, which puts w at
// tan (pi f / rate) / tan (pi cut / rate) and holds the cut-off exactly.
double designGainDb (double hz, double cut, double res, double rate)
{
    const double w = std::tan (pi * hz / rate) / std::tan (pi * cut / rate);
    auto stage = [w] (double q) { return 1.0 / std::hypot (1.0 - w * w, w / q); };
    return db (stage (0.707 + 2.5 * res) * stage (std::sqrt (0.5)));
}

// Tones at half, at and at twice the cut-off, measured through the filter group against the same
// tone through the plain group (so the pan law and the master chain drop out): each within 1 dB
// of the design. A cut-off an octave off misses by 10 dB or more at the cut-off itself.
TEST_P (Listening, FilterMeetsItsDesignAroundTheCutoff)
{
    auto& mixer = AudioSystem::instance().mixer();
    const auto settle = (std::size_t) (0.25 * rate()), measured = (std::size_t) (0.3 * rate());
    auto level = [&] (double hz, Group g) {
        Voice v;
        v.setClip (sine (hz, 1, rate(), 0.1f));
        v.setLoop (true);
        v.setGroup (g);
        v.play();
        const auto out = render (0.55);
        v.stop();
        render (0.1);         // the filter's tail dies before the next tone
        return rms (out.l, settle, settle + measured);
    };
    struct Case { float cut, res; };
    const Case cases[] = { { 400, 0.0f }, { 1000, 0.575f }, { 2500, 1.15f }, { 700, 0.3f } };
    for (const auto& c : cases)
    {
        mixer.setParameter ("Cut", c.cut);
        mixer.setParameter ("Res", c.res);
        for (double f : { 0.5 * c.cut, (double) c.cut, 2.0 * c.cut })
        {
            SCOPED_TRACE ("cut " + std::to_string (c.cut) + " Hz, res " + std::to_string (c.res) + ", tone "
                          + std::to_string (f) + " Hz");
            const double gain = db (level (f, Group::filter) / level (f, Group::plain));
            EXPECT_NEAR (gain, designGainDb (f, c.cut, c.res, rate()), 1.0);
        }
    }
}

TEST_P (Listening, EchoRepeatsAtDelayAndDecay)
{
    // A short smooth burst, then silence: the output holds the burst and, 150 ms later, its copy
    // at the decay's level (0.15), then the next at 0.15 squared.
    const int burst = rate() / 50;
    std::vector<float> s ((std::size_t) rate());
    for (int i = 0; i < burst; ++i)
        s[(std::size_t) i] = 0.8f * (float) (std::sin (2 * pi * 500.0 * i / rate()) * (0.5 - 0.5 * std::cos (2 * pi * i / burst)));
    const auto out = playThrough (Clip::fromSamples (s, 1, rate()), Group::echo, 0.6, 0.0f, false);
    const auto d = (std::size_t) std::llround (0.150 * rate());
    const double first = rms (out.l, 0, (std::size_t) burst);
    const double echo1 = rms (out.l, d, d + (std::size_t) burst);
    const double echo2 = rms (out.l, 2 * d, 2 * d + (std::size_t) burst);
    EXPECT_NEAR (echo1 / first, 0.15, 0.005);
    EXPECT_NEAR (echo2 / first, 0.15 * 0.15, 0.002);
    EXPECT_LT (maxAbs (out.l, (std::size_t) burst + 8, d - 8), 1e-4f);   // nothing in between

    // The copy lines up with the burst to the sample: correlation peaks at lag d.
    auto corr = [&] (std::size_t lag) {
        double c = 0;
        for (int i = 0; i < burst; ++i)
            c += (double) out.l[(std::size_t) i] * out.l[(std::size_t) i + lag];
        return c;
    };
    EXPECT_GT (corr (d), corr (d - 1));
    EXPECT_GT (corr (d), corr (d + 1));
}

TEST_P (Listening, PitchTwoHalvesThePlayingTime)
{
    auto lastSound = [] (const Output& o) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < o.size(); ++i)
            if (o.l[i] != 0.0f) last = i;
        return last;
    };
    const auto clip = noise (0.5, rate());
    std::size_t len[2];
    const float pitches[2] = { 1.0f, 2.0f };
    for (int k = 0; k < 2; ++k)
    {
        Voice v;
        v.setClip (clip);
        v.setPitch (pitches[k]);
        v.play();
        const auto out = render (0.8);
        len[k] = lastSound (out) + 1;
        EXPECT_FALSE (v.isPlaying());
        EXPECT_EQ (v.position(), 0.0);      // a voice that ends rewinds
    }
    EXPECT_NEAR ((double) len[0], 0.5 * rate(), 1.0);
    EXPECT_NEAR ((double) len[1], 0.25 * rate(), 2.0);
}

TEST_P (Listening, PanToOneSideSilencesTheOther)
{
    struct Case { float pan; bool leftSilent, rightSilent; double leftGain, rightGain; };
    const Case cases[] = {
        { -1.0f, false, true, 1.0, 0.0 },
        { 1.0f, true, false, 0.0, 1.0 },
        { 0.0f, false, false, std::sqrt (0.5), std::sqrt (0.5) },   // constant power: -3 dB each
    };
    const auto clip = sine (440, 1, rate());
    const std::vector<float> source (clip->samples().begin(), clip->samples().end());
    const double in = rms (source, 0, (std::size_t) rate() / 2);
    for (const auto& c : cases)
    {
        const auto out = playThrough (clip, Group::master, 0.5, c.pan);
        EXPECT_EQ (maxAbs (out.l) == 0.0f, c.leftSilent) << c.pan;
        EXPECT_EQ (maxAbs (out.r) == 0.0f, c.rightSilent) << c.pan;
        EXPECT_NEAR (rms (out.l, 0, (std::size_t) rate() / 2) / in, c.leftGain, 0.01) << c.pan;
        EXPECT_NEAR (rms (out.r, 0, (std::size_t) rate() / 2) / in, c.rightGain, 0.01) << c.pan;
    }
}

TEST_P (Listening, LowPassedTwinIsDarker)
{
    // Share of the spectrum above 2 kHz, from the listener's own spectrum.
    auto brightShare = [this] (Group g) {
        Voice v;
        v.setClip (noise (1, rate()));
        v.setLoop (true);
        v.setGroup (g);
        v.play();
        double high = 0, all = 0;
        for (int frame = 0; frame < 20; ++frame)
        {
            AudioSystem::instance().renderFor (1.0 / 60);
            const auto bins = AudioSystem::instance().listener().spectrum (0);
            for (int k = 0; k < Listener::spectrumBins; ++k)
            {
                const double e = (double) bins[(size_t) k] * bins[(size_t) k];
                all += e;
                if (k * rate() / 256.0 > 2000) high += e;
            }
        }
        return high / all;
    };
    const double plain = brightShare (Group::plain);
    render (0.2);
    const double twin = brightShare (Group::plainLP);
    EXPECT_GT (plain, 0.5);
    EXPECT_LT (twin, plain / 100);
}

TEST_P (Listening, SilentRoomLevelAddsNothing)
{
    // Through the pad group and the main reverb at -10000 mB, the output is the very signal that a
    // voice on the master gives, sample for sample; at 0 mB it is not.
    const auto clip = noise (0.5, rate());
    const auto direct = playThrough (clip, Group::master, 0.5);
    const auto viaMain = playThrough (clip, Group::plain, 0.5);
    ASSERT_EQ (direct.size(), viaMain.size());
    EXPECT_EQ (direct.l, viaMain.l);
    EXPECT_EQ (direct.r, viaMain.r);

    AudioSystem::instance().mixer().setParameter ("RoomLevel", 0);
    const auto wet = playThrough (clip, Group::plain, 0.5);
    EXPECT_GT (rms (wet.l) / rms (direct.l), 1.1);

    AudioSystem::instance().mixer().setParameter ("RoomLevel", -10000);
    render (1.5);
    const auto dryAgain = playThrough (clip, Group::plain, 0.5);
    EXPECT_EQ (direct.l, dryAgain.l);
}

TEST_P (Listening, VoicesStartedInPhaseTenMinutesApartStayAligned)
{
    // Voice b plays the negated loop: if both enter at the clock's position they cancel exactly.
    auto& sys = AudioSystem::instance();
    const auto loop = noise (1.0, rate(), 0.5f, 7);
    const auto negated = noise (1.0, rate(), 0.5f, 7, -1.0f);
    sys.clock().setLoopLength (loop->lengthSeconds());
    Voice a, b;
    for (auto* v : { &a, &b })
    {
        v->setLoop (true);
        v->setGroup (Group::plain);
    }
    a.setClip (loop);
    b.setClip (negated);
    sys.renderFor (0.37);
    a.playInPhase();
    for (int frame = 0; frame < 600 * 60; ++frame)       // ten minutes of virtual frames
        sys.renderFor (1.0 / 60);
    b.playInPhase();
    TapRecorder cap;
    for (int frame = 0; frame < 30; ++frame)
        sys.renderFor (1.0 / 60);
    ASSERT_GT (cap.out.size(), 1000u);
    // After b's 64-frame start ramp the sum is exactly zero.
    EXPECT_EQ (maxAbs (cap.out.l, 64), 0.0f);
    EXPECT_EQ (maxAbs (cap.out.r, 64), 0.0f);
    EXPECT_GT (rms (cap.out.l, 0, 64), 0.0);   // and b did start (the ramp does not cancel)
}

TEST_P (Listening, ParameterSweepsAndRouteChangesDoNotClick)
{
    auto& mixer = AudioSystem::instance().mixer();
    struct Sweep { const char* name; float from, to; Group group; };
    const Sweep sweeps[] = {
        { "Cut", 300, 10000, Group::filter }, { "Res", 0, 1.15f, Group::filter },
        { "Rate", 0, 2, Group::flanger }, { "Depth", 0, 1, Group::flanger },
        { "Delay", 0, 300, Group::echo }, { "Decay", 0, 0.3f, Group::echo },
        { "RoomLevel", -1600, 0, Group::plain },
    };
    const auto clip = sine (220, 1, rate(), 0.5f);
    for (const auto& s : sweeps)
    {
        mixer.resetParameters();
        // The signal's own steps: the largest sample-to-sample step at a few fixed settings.
        float own = 0;
        for (int k = 0; k <= 4; ++k)
        {
            mixer.setParameter (s.name, s.from + (s.to - s.from) * (float) k / 4);
            render (0.4);
            const auto out = playThrough (clip, s.group, 1.3);
            own = std::max (own, maxStep (out.l, (std::size_t) (0.3 * rate())));
        }
        mixer.setParameter (s.name, s.from);
        render (0.5);
        // The sweep: a jump every virtual frame, forward and back.
        Voice v;
        v.setClip (clip);
        v.setLoop (true);
        v.setGroup (s.group);
        v.play();
        TapRecorder cap;
        for (int f = 0; f <= 120; ++f)
        {
            const float t = f <= 60 ? (float) f / 60 : (float) (120 - f) / 60;
            mixer.setParameter (s.name, s.from + (s.to - s.from) * t);
            AudioSystem::instance().renderFor (1.0 / 60);
        }
        EXPECT_LT (maxStep (cap.out.l, 1), own * 1.5f) << s.name;
    }

    // Moving a playing voice from group to group.
    mixer.resetParameters();
    Voice v;
    v.setClip (clip);
    v.setLoop (true);
    v.play();
    TapRecorder cap;
    float own = 0;
    for (int i = 0; i < 12; ++i)
    {
        v.setGroup ((Group) (2 + i % 8));
        AudioSystem::instance().renderFor (1.0 / 20);
        own = std::max (own, 0.5f * (float) (2 * pi * 220 / rate()));
    }
    // Resonance and echoes raise the level a little; a click would be many times the step.
    EXPECT_LT (maxStep (cap.out.l, 1), own * 3.0f);
}

INSTANTIATE_TEST_SUITE_P (Formats, Listening, testing::ValuesIn (formats), formatName);
