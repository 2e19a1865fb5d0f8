/*
 * Mixes the voices into interleaved stereo inside the audio callback. render() first applies the
 * queued commands, then works in pieces of at most maxBlock frames: voices are resampled onto
 * their group's bus, the pad groups pass through their effects into main, and main passes through
 * the reverb into master. The limiter and the pause fade then shape the output, which feeds the
 * spectrum history, the taps and the output ring. Voices, buses and effects have no lock, so
 * commands change them between blocks on the rendering thread; publish() copies what other threads
 * may read.
 */
#include "engine/audio/rt/engine.h"

#include "engine/audio/rt/audio_thread.h"
#include "engine/audio/rt/stream_reader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine::audio::rt
{
// Where a playhead's frames go, interleaved: added onto a bus with constant gains (the common
// case), or written as they are into a scratch buffer for ramps.
struct Sink
{
    float* out = nullptr;
    // When false, gl and gr are ignored and the frames overwrite what `out` held.
    bool accumulate = false;
    float gl = 0.0f, gr = 0.0f;
};

namespace
{
constexpr float halfPi = 1.57079632679f;

// The curve passes through the middle points: f = 0 gives y1 and f = 1 gives y2, so neighbouring
// segments join without a step. The SIMD kernels compute the same polynomial as weights per
// neighbour.
inline float cubic (float y0, float y1, float y2, float y3, float f) noexcept
{
    // Catmull-Rom through four neighbours.
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
}

#if defined(__x86_64__)
// The stereo kernel on processors with AVX2 and FMA: the four neighbour frames are one 8-float
// load and the weights one 8-lane polynomial.
struct AvxWeights { __m256 c3, c2, c1, c0; };

// One output frame from the four neighbours at 32.32 position `at`: L R in the low lanes.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m128 avxFrame (const float* src, std::uint64_t at, const AvxWeights& k) noexcept
{
    // The upper 32 bits are the whole frame, the lower 32 the fraction: position 2.25 gives i = 2
    // and f = 0.25.
    const auto i = (std::int64_t) (at >> 32);
    const __m256 f = _mm256_set1_ps ((float) (std::uint32_t) at * (1.0f / 4294967296.0f));
    const __m256 w = _mm256_fmadd_ps (_mm256_fmadd_ps (_mm256_fmadd_ps (k.c3, f, k.c2), f, k.c1), f, k.c0);
    // Loads frames i - 1 to i + 2 in one go, which is why positions must be at least 1 and two
    // readable frames must follow i.
    const __m256 x = _mm256_mul_ps (_mm256_loadu_ps (src + (i - 1) * 2), w);
    // The lower half holds frames i - 1 and i, the upper half i + 1 and i + 2. Adding the halves,
    // then the upper pair onto the lower, leaves the sums for L and R.
    const __m128 sum = _mm_add_ps (_mm256_castps256_ps128 (x), _mm256_extractf128_ps (x, 1));
    return _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
}

// Two output frames at once: one polynomial gives both frames' weights, one store writes both.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m128 avxPair (const float* src, std::uint64_t a, std::uint64_t b) noexcept
{
    // Unlike the tables in interpolateStereoAvx2(), these hold each weight once: the lower four
    // lanes serve frame a, the upper four frame b. The spread indices below then double each
    // weight for L and R.
    const __m256 c3 = _mm256_setr_ps (-0.5f, 1.5f, -1.5f, 0.5f, -0.5f, 1.5f, -1.5f, 0.5f);
    const __m256 c2 = _mm256_setr_ps (1.0f, -2.5f, 2.0f, -0.5f, 1.0f, -2.5f, 2.0f, -0.5f);
    const __m256 c1 = _mm256_setr_ps (-0.5f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f);
    const __m256 c0 = _mm256_setr_ps (0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    const __m256i spreadA = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i spreadB = _mm256_setr_epi32 (4, 4, 5, 5, 6, 6, 7, 7);
    constexpr float scale = 1.0f / 4294967296.0f;
    const __m256 f = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_set1_ps ((float) (std::uint32_t) a * scale)),
                                           _mm_set1_ps ((float) (std::uint32_t) b * scale), 1);
    const __m256 w = _mm256_fmadd_ps (_mm256_fmadd_ps (_mm256_fmadd_ps (c3, f, c2), f, c1), f, c0);
    const __m256 xa = _mm256_mul_ps (_mm256_loadu_ps (src + ((std::int64_t) (a >> 32) - 1) * 2), _mm256_permutevar8x32_ps (w, spreadA));
    const __m256 xb = _mm256_mul_ps (_mm256_loadu_ps (src + ((std::int64_t) (b >> 32) - 1) * 2), _mm256_permutevar8x32_ps (w, spreadB));
    const __m128 sa = _mm_add_ps (_mm256_castps256_ps128 (xa), _mm256_extractf128_ps (xa, 1));
    const __m128 sb = _mm_add_ps (_mm256_castps256_ps128 (xb), _mm256_extractf128_ps (xb, 1));
    return _mm_add_ps (_mm_movelh_ps (sa, sb), _mm_movehl_ps (sb, sa));   // La Ra Lb Rb
}

__attribute__ ((target ("avx2,fma"))) void interpolateStereoAvx2 (const float* src, double pos, double step, int n, const Sink& to) noexcept
{
    constexpr double one = 4294967296.0;
    auto fx = (std::uint64_t) (pos * one);
    // The step is rounded to the nearest 2^-32, an error of at most 2^-33 frame per output frame,
    // or about 1.2e-7 after 1000 frames. It does not build up across calls, since readSource()
    // advances its own double position.
    const auto stepFx = (std::uint64_t) (step * one + 0.5);
    const __m256 c3 = _mm256_setr_ps (-0.5f, -0.5f, 1.5f, 1.5f, -1.5f, -1.5f, 0.5f, 0.5f);
    const __m256 c2 = _mm256_setr_ps (1.0f, 1.0f, -2.5f, -2.5f, 2.0f, 2.0f, -0.5f, -0.5f);
    const __m256 c1 = _mm256_setr_ps (-0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f);
    const __m256 c0 = _mm256_setr_ps (0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const __m128 gains = _mm_setr_ps (to.gl, to.gr, 0.0f, 0.0f);
    const __m128 zero = _mm_setzero_ps();
    float* __restrict out = to.out;       // held in a register: the stores cannot reach `to`
    const AvxWeights k { c3, c2, c1, c0 };
    const __m128 gains2 = _mm_setr_ps (to.gl, to.gr, to.gl, to.gr);
    int j = 0;
    if (to.accumulate)
    {
        // Frames go out in pairs and the loop below takes the odd one: n = 5 makes two pairs and
        // one single.
        for (; j + 2 <= n; j += 2, fx += 2 * stepFx)
            _mm_storeu_ps (out + 2 * j, _mm_fmadd_ps (avxPair (src, fx, fx + stepFx), gains2, _mm_loadu_ps (out + 2 * j)));
        for (; j < n; ++j, fx += stepFx)
            _mm_storel_pi ((__m64*) (out + 2 * j), _mm_fmadd_ps (avxFrame (src, fx, k), gains, _mm_loadl_pi (zero, (const __m64*) (out + 2 * j))));
    }
    else
    {
        for (; j + 2 <= n; j += 2, fx += 2 * stepFx)
            _mm_storeu_ps (out + 2 * j, avxPair (src, fx, fx + stepFx));
        // Stores two floats only, so the last odd frame does not write past the end of the output.
        for (; j < n; ++j, fx += stepFx)
            _mm_storel_pi ((__m64*) (out + 2 * j), avxFrame (src, fx, k));
    }
}

bool hasAvx2Fma() noexcept
{
    // The processor is asked once; later calls read the stored answer.
    static const bool yes = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return yes;
}
#endif

// Reads n frames by 4-point (Catmull-Rom) interpolation from src (stride floats per frame),
// starting at the fractional frame pos (relative to src, 1 <= pos < 2^31) and moving by step.
// The position runs in 32.32 fixed point: one integer add per frame.
template <bool Stereo>
void interpolate (const float* src, int stride, double pos, double step, int n, const Sink& to) noexcept
{
    constexpr double one = 4294967296.0;
    auto fx = (std::uint64_t) (pos * one);
    const auto stepFx = (std::uint64_t) (step * one + 0.5);
    constexpr float fracScale = 1.0f / 4294967296.0f;
#if defined(__x86_64__)
    // The AVX2 kernel reads four frames as eight adjacent floats, which holds only at a stride of
    // 2. Clips with more channels take the code below, which picks out the first two.
    if constexpr (Stereo)
        if (stride == 2 && hasAvx2Fma())
            return interpolateStereoAvx2 (src, pos, step, n, to);
#endif
#if defined(__SSE2__)
    // The four weights as one polynomial in f per lane: w = ((c3 f + c2) f + c1) f + c0.
    const __m128 c3 = _mm_setr_ps (-0.5f, 1.5f, -1.5f, 0.5f);
    const __m128 c2 = _mm_setr_ps (1.0f, -2.5f, 2.0f, -0.5f);
    const __m128 c1 = _mm_setr_ps (-0.5f, 0.0f, 0.5f, 0.0f);
    const __m128 c0 = _mm_setr_ps (0.0f, 1.0f, 0.0f, 0.0f);
    const __m128 gains = _mm_setr_ps (to.gl, to.gr, 0.0f, 0.0f);
    const __m128 zero = _mm_setzero_ps();
    for (int j = 0; j < n; ++j, fx += stepFx)
    {
        const auto i = (std::int64_t) (fx >> 32);
        const __m128 f = _mm_set1_ps ((float) (std::uint32_t) fx * fracScale);
        const __m128 w = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, f), c2), f), c1), f), c0);
        const float* p = src + (i - 1) * stride;
        if constexpr (Stereo)
        {
            __m128 a, b;
            if (stride == 2)
            {
                a = _mm_loadu_ps (p);          // L0 R0 L1 R1
                b = _mm_loadu_ps (p + 4);      // L2 R2 L3 R3
            }
            else
            {
                a = _mm_setr_ps (p[0], p[1], p[stride], p[stride + 1]);
                b = _mm_setr_ps (p[2 * stride], p[2 * stride + 1], p[3 * stride], p[3 * stride + 1]);
            }
            // Unpacking doubles the weights to w0 w0 w1 w1 and w2 w2 w3 w3, so both sides of a
            // frame get the same weight.
            __m128 sum = _mm_add_ps (_mm_mul_ps (a, _mm_unpacklo_ps (w, w)), _mm_mul_ps (b, _mm_unpackhi_ps (w, w)));
            sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));          // L R . .
            float* o = to.out + 2 * j;
            if (to.accumulate)
                sum = _mm_add_ps (_mm_loadl_pi (zero, (const __m64*) o), _mm_mul_ps (sum, gains));
            _mm_storel_pi ((__m64*) o, sum);
        }
        else
        {
            const __m128 y = stride == 1 ? _mm_loadu_ps (p) : _mm_setr_ps (p[0], p[stride], p[2 * stride], p[3 * stride]);
            __m128 sum = _mm_mul_ps (y, w);
            sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
            // After the previous add, lane 0 holds products 0 + 2 and lane 1 holds 1 + 3; this
            // completes the sum.
            sum = _mm_add_ss (sum, _mm_shuffle_ps (sum, sum, 1));
            sum = _mm_shuffle_ps (sum, sum, 0);                         // v v v v
            float* o = to.out + 2 * j;
            if (to.accumulate)
                sum = _mm_add_ps (_mm_loadl_pi (zero, (const __m64*) o), _mm_mul_ps (sum, gains));
            _mm_storel_pi ((__m64*) o, sum);
        }
    }
#else
    for (int j = 0; j < n; ++j, fx += stepFx)
    {
        const auto i = (std::int64_t) (fx >> 32);
        const float f = (float) (std::uint32_t) fx * fracScale;
        const float* p = src + (i - 1) * stride;
        const float left = cubic (p[0], p[stride], p[2 * stride], p[3 * stride], f);
        const float right = Stereo ? cubic (p[1], p[stride + 1], p[2 * stride + 1], p[3 * stride + 1], f) : left;
        float* o = to.out + 2 * j;
        o[0] = to.accumulate ? o[0] + left * to.gl : left;
        o[1] = to.accumulate ? o[1] + right * to.gr : right;
    }
#endif
}

void gains (float volume, float pan, bool muted, bool stereo, float& gl, float& gr) noexcept
{
    const float v = muted ? 0.0f : volume;
    if (stereo)
    {
        // A stereo clip pans as a balance: at the centre both sides play at unity, as in the
        // file; toward one side the other side fades out linearly.
        const float p = std::clamp (pan, -1.0f, 1.0f);
        // At pan 0.5 the left side plays at half volume and the right at full. The min keeps the
        // side panned toward at unity instead of raising it.
        gl = v * std::min (1.0f, 1.0f - p);
        gr = v * std::min (1.0f, 1.0f + p);
        return;
    }
    // A mono clip takes a constant-power law: theta = (pan + 1) * pi / 4; left cos, right sin.
    // At the centre each side gets -3 dB; at -1 the right side is silent.
    const float theta = (std::clamp (pan, -1.0f, 1.0f) + 1.0f) * (halfPi * 0.5f);
    // At the centre theta is pi / 4, so both sides get about 0.707 of the volume.
    gl = v * std::cos (theta);
    gr = v * std::sin (theta);
    // The cosine of a rounded pi / 2 is not exactly 0, so the far side is set to exact silence at
    // the ends.
    if (pan <= -1.0f) gr = 0.0f;
    if (pan >= 1.0f) gl = 0.0f;
}

// Leaves out the two buses that are sums themselves: processGroups() adds pad groups to main, and
// main to master, so main must not be added to itself.
bool isPadGroup (Group g) noexcept { return g != Group::master && g != Group::main; }
} // namespace

Engine::Engine() : queue (1 << 14)
{
    for (auto& b : buses)
    {
        b.l = std::make_unique<float[]> (maxBlock);
        b.mix = std::make_unique<float[]> (maxBlock * 2);       // zero between blocks
        std::fill (b.mix.get(), b.mix.get() + maxBlock * 2, 0.0f);
        b.r = std::make_unique<float[]> (maxBlock);
    }
    tmpL = std::make_unique<float[]> (maxBlock * 2);     // a voice's mix while it changes group
    srcL = std::make_unique<float[]> (maxBlock * 2);      // one playhead's frames, interleaved
    // The extra 8 frames are room for the interpolation's neighbours on both sides of the span.
    gatherBuf = std::make_unique<float[]> ((size_t) (gatherFrames + 8) * 2);
    tapCopy = std::make_unique<float[]> (maxBlock * 2);
    outScratch = std::make_unique<float[]> (maxBlock * 2);
    // One area per voice slot, so all voices can have a tail fading at the same time and starting
    // one allocates nothing.
    tailCopies = std::make_unique<float[]> ((size_t) maxVoices * tailCopyFrames * 2);
    for (int i = 0; i < paramCount; ++i)
        params[i] = parameterStart[i];
}

Engine::~Engine() = default;

// Sets the effects and fade lengths for a sample rate. Voices keep their sources and positions,
// which are counted in source frames and so stay right at another rate; voiceStep() follows the
// new one. With keepClock the clock goes on from the same instant, otherwise it restarts at 0.
// Nothing may render meanwhile, as the effects are being prepared.
void Engine::prepare (int sampleRate, int blockSize, bool keepClock)
{
    const int oldRate = rate;
    // Taken now because both counters are zeroed further down, before the conversion to the new
    // rate needs them.
    const auto oldClock = clock, oldRendered = rendered.load();
    rate = sampleRate;
    block = std::clamp (blockSize, 1, maxBlock);
    filter.prepare (rate);
    filterLP.prepare (rate);
    flanger.prepare (rate);
    flangerLP.prepare (rate);
    echo.prepare (rate, 1.05);
    echoLP.prepare (rate, 1.05);
    for (auto& lp : lowPass)
        lp.prepare (rate);
    reverb.prepare (rate);
    limiter.prepare (rate);
    crossfadeFrames = std::max (1, (int) std::lround (crossfadeSeconds * rate));
    onsetFrames = std::max (1, (int) std::lround (onsetSeconds * rate));
    // Hands the stored values to the effects again once they are prepared for the new rate.
    for (int i = 0; i < paramCount; ++i)
        applyParameter (i, params[i]);
    for (auto& b : buses)
    {
        b.active = false;
        b.quietFrames = 0;
    }
    for (auto& h : history)
        h.fill (0.0f);
    // The states are 0 playing, 1 fading out, 2 paused and 3 fading in. A start while paused goes
    // directly to 2, with no fade-out to render.
    pauseState = pausedPub.load() ? 2 : 0;
    rendered.store (0);
    clock = 0;
    clockPub.store (0);
    // A new start: the capture's owner may be gone. Another rate: a capture made at the old rate
    // takes no more input, which it would play back at the wrong speed.
    if (! keepClock || rate != oldRate)
        deviceCapture = nullptr;
    if (keepClock && oldRate > 0)
    {
        // The same instant at the new rate; the cycle is exact in its own frames, so only its
        // rounded length in output frames is made again.
        const auto at = [&] (std::int64_t frames) { return (std::int64_t) std::llround ((long double) frames * rate / oldRate); };
        // One second stays one second: clock 48000 at 48000 Hz becomes 44100 at 44100 Hz.
        clock = at (oldClock);
        clockPub.store (clock);
        rendered.store (at (oldRendered));
        // Made from the cycle's own frames and not from the old rounded length, so repeated rate
        // changes add no error. A cycle of 88200 frames at 44100 Hz is 96000 output frames at
        // 48000 Hz.
        loopLength = cycleFrames_ > 0 && cycleRate > 0 ? std::llround ((double) cycleFrames_ * rate / cycleRate) : at (loopLength);
        loopPub.store (loopLength);
    }
}

// The command half of render(), for when no block is rendered: doneSeq still advances and readers
// still see the new state. It changes the same unlocked voices as render(), so the two must not
// run at once.
void Engine::applyPending() noexcept
{
    queue.popAll ([this] (const Command& c) { apply (c); });
    doneSeq.store (lastSeq, std::memory_order_release);
    publish();
}

void Engine::render (float* out, int frames, const float* input) noexcept
{
    AudioCallbackScope scope;
    juce::ScopedNoDenormals noDenormals;
    queue.popAll ([this] (const Command& c) { apply (c); });
    // The device's input is recorded once for the whole callback, before it is split into blocks
    // and whatever the pause state is.
    if (input != nullptr && deviceCapture != nullptr)
        deviceCapture->write (input, frames);
    while (frames > 0)
    {
        const int n = std::min (frames, maxBlock);
        renderBlock (out, n);
        out += n * 2;
        frames -= n;
    }
    // Tells the sending side that the commands up to lastSeq have been applied, so an object
    // replaced by one of them is no longer used here.
    doneSeq.store (lastSeq, std::memory_order_release);
    publish();
}

//-------------------------------------------------------------------------------------------------
double Engine::voiceStep (const VoiceRt& v) const noexcept
{
    // Source frames per output frame: a 44100 Hz clip at pitch 1 moves by 0.91875 per frame on a
    // 48000 Hz output. Pitch 0 gives a step of 0, which holds the position.
    return (double) std::clamp (v.pitch, 0.0f, 8.0f) * ((double) v.source->rate / (double) rate);
}

void Engine::startTail (VoiceRt& v, int fadeFrames) noexcept
{
    // The current playhead fades out on its own while the voice's state already reads stopped.
    // It plays a copy of the frames it needs, with the speed and gains it has now.
    if (! v.playing || v.source == nullptr)
        return;
    const auto& s = *v.source;
    const double step = voiceStep (v);
    // One frame earlier than the playhead, because the interpolation also reads the frame before
    // it.
    const auto first = (std::int64_t) std::floor (v.head.pos) - 1;
    // A tail too fast for its copy is shortened to fit (at least one frame).
    const int fade = std::max (1, std::min (fadeFrames, (int) std::floor ((tailCopyFrames - 5) / std::max (step, 1e-9))));
    // The frames the fade passes over plus 5 for neighbours and rounding: a fade of 100 frames at
    // step 2 copies 205.
    const int count = std::min (tailCopyFrames, (int) std::ceil (fade * step) + 5);
    // The slot number comes from the voice's address, so `v` must be an element of `voices`.
    float* buf = tailCopies.get() + (size_t) (&v - voices.data()) * tailCopyFrames * 2;
    // A looping voice is copied with its wrap already unrolled, so the tail can be read straight
    // through without looping.
    gather (s, first, count, v.loop, buf);
    v.tailSource = SourceView { buf, nullptr, count, std::min (s.channels, 2), s.rate };
    v.tail = v.head;
    // The position becomes relative to the copy: a head at 500.25 has first = 499 and its tail
    // starts at 1.25.
    v.tail.pos = v.head.pos - (double) first;
    v.tail.fadeIn = 0;
    v.tail.fadeOut = v.tail.fadeOutLength = fade;
    v.tailStep = step;
    // Gains in use are taken as they stand, even halfway to a new volume, so the fade starts at
    // the level just heard. A voice not rendered yet has none, so they are computed.
    if (v.gainsSet)
    {
        v.tailGainL = v.gainL;
        v.tailGainR = v.gainR;
    }
    else
        gains (v.volume, v.pan, v.muted, s.channels >= 2, v.tailGainL, v.tailGainR);
    v.tailActive = true;
}

double Engine::clockInClip (int clipRate) const noexcept
{
    // The clock's place in its cycle, in frames of a clip at clipRate. In units of
    // 1 / (rate * cycleRate) seconds the clock stands at clock * cycleRate and the cycle is
    // cycleFrames * rate long, both whole numbers: the remainder is exact however long the run,
    // and rows started any number of cycles apart land on the same source frame.
    if (cycleFrames_ <= 0 || cycleRate <= 0)
        return (double) clock * ((double) clipRate / (double) rate);
    // A cycle of 88200 frames at 44100 Hz on a 48000 Hz output, with the clock at 100000:
    // 4410000000 modulo 4233600000 leaves 176400000, and dividing by 48000 gives clip frame 3675.
    // The 128-bit product keeps a long run from overflowing.
    const auto units = (__int128) clock * cycleRate % ((__int128) cycleFrames_ * rate);
    if (clipRate == cycleRate)
        return (double) (std::int64_t) units / (double) rate;
    return (double) (std::int64_t) units * ((double) clipRate / ((double) rate * (double) cycleRate));
}

void Engine::startRamp (VoiceRt& v, bool midClip) noexcept
{
    // A start inside the clip fades in: over the crossfade after a clip change, else a de-click.
    // A start at the beginning plays its first frame as it is, unless it follows a clip change:
    // then the clip's first frame (which a seamless loop shares with its last) would step out
    // of the old sound's fade, and a 2 ms ramp (short enough to keep a downbeat) takes it in.
    const int len = midClip ? (v.crossfadeNext ? crossfadeFrames : declickFrames) : (v.crossfadeNext ? onsetFrames : 0);
    v.head.fadeIn = v.head.fadeInLength = len;
    // Used up by one start, so the next start without a clip change gets no crossfade.
    v.crossfadeNext = false;
}

// Moves the head and has a streaming reader load from slightly before the new place, since the
// interpolation needs earlier neighbours. The fades are left to the caller.
void Engine::jumpTo (VoiceRt& v, double pos) noexcept
{
    v.head.pos = pos;
    if (v.source != nullptr && v.source->reader != nullptr)
        v.source->reader->prefetch ((std::int64_t) pos - 4);
}

void Engine::apply (const Command& c) noexcept
{
    // Recorded before the checks below, so a command that is then ignored still counts as done.
    lastSeq = c.seq;
    VoiceRt* v = nullptr;
    if (c.slot >= 0 && c.slot < maxVoices)
    {
        // The generation tells owners of a reused slot apart. voiceAssign is exempt because it
        // brings the new generation. The other voice commands use `v` unchecked, so their sender
        // must give a slot in range.
        v = &voices[(size_t) c.slot];
        if (c.type != Cmd::voiceAssign && (! v->assigned || v->gen != c.gen))
            return;       // a command for an earlier owner of the slot
    }
    auto clipFrames = [] (const VoiceRt& vr) { return vr.source != nullptr ? vr.source->frames : 0; };

    switch (c.type)
    {
        case Cmd::voiceAssign:
            if (v == nullptr) return;
            *v = VoiceRt {};
            v->assigned = true;
            v->gen = c.gen;
            published[(size_t) c.slot].gen.store (c.gen, std::memory_order_relaxed);
            break;
        // Clears a running tail together with the voice, so a release is not faded; a fade needs a
        // stop first and some blocks to play out.
        case Cmd::voiceRelease:
            *v = VoiceRt {};
            break;
        case Cmd::voiceClip:
            // A playing voice crossfades into its next start; the old sound fades out from its
            // own copy, so the old clip may go as soon as this block is done.
            v->crossfadeNext = v->playing;
            // Has to come before the source and head change, since the tail copies its frames from
            // them.
            startTail (*v, crossfadeFrames);
            v->source = static_cast<const SourceView*> (c.ptr);
            v->playing = false;
            v->head = Playhead {};
            break;
        case Cmd::voicePlay:
            // An empty clip is refused here; the looping code takes remainders by the frame count
            // and needs it above 0.
            if (clipFrames (*v) <= 0) return;
            if (v->playing)
            {
                // Playing again restarts from the top: the old place fades out as a tail while the
                // new start sounds at once.
                startTail (*v, declickFrames);
                v->head = Playhead {};
                jumpTo (*v, 0.0);
            }
            else
            {
                v->playing = true;
                // A head left inside the clip by a pause or a seek fades in; one at 0 plays its
                // first frame at full level.
                startRamp (*v, v->head.pos > 0.0);
            }
            break;
        case Cmd::voicePlayInPhase:
        {
            if (clipFrames (*v) <= 0) return;
            startTail (*v, declickFrames);
            // The cycle may be longer than the clip, so the place is folded into it: frame 100000
            // of the cycle is frame 11800 of a 44100-frame clip.
            const double pos = std::fmod (clockInClip (v->source->rate), (double) v->source->frames);
            v->head = Playhead {};
            jumpTo (*v, pos);
            startRamp (*v, pos > 0.0);
            v->playing = true;
            break;
        }
        case Cmd::voicePause:
            // The head stays where the fade began, so a later play resumes from there and not from
            // where the tail ended.
            startTail (*v, declickFrames);
            v->playing = false;
            break;
        case Cmd::voiceStop:
            startTail (*v, declickFrames);
            v->playing = false;
            v->head = Playhead {};
            // The head is at 0 already; the call makes a streaming reader load the beginning for
            // the next play.
            jumpTo (*v, 0.0);
            break;
        case Cmd::voicePosition:
        {
            if (v->source == nullptr) return;
            // Seconds become source frames: 1.5 s of a 44100 Hz clip is frame 66150. A place past
            // the end is held at the end, where a voice that does not loop stops in its next
            // block.
            const double pos = std::clamp (c.value * v->source->rate, 0.0, (double) v->source->frames);
            if (v->playing)
            {
                startTail (*v, declickFrames);
                v->head.fadeIn = v->head.fadeInLength = declickFrames;
            }
            jumpTo (*v, pos);
            break;
        }
        case Cmd::voiceVolume: v->volume = (float) c.value; break;
        case Cmd::voicePitch:  v->pitch = (float) c.value; break;
        case Cmd::voicePan:    v->pan = (float) c.value; break;
        case Cmd::voiceLoop:   v->loop = c.value != 0.0; break;
        case Cmd::voiceMute:   v->muted = c.value != 0.0; break;
        case Cmd::voiceGroup:
        {
            const auto g = (Group) std::min<int> (c.index, groupCount - 1);
            if (g == v->group) return;
            // A sounding voice is divided between the two groups while groupFade runs down in
            // renderVoice(); a silent one just changes.
            if (v->playing || v->tailActive)
            {
                v->previousGroup = v->group;
                v->groupFade = groupFadeFrames;
            }
            v->group = g;
            break;
        }
        case Cmd::parameter:
            if (c.index < paramCount)
                applyParameter (c.index, (float) c.value);
            break;
        case Cmd::listenerPause:
            if (c.value != 0.0)
            {
                // Pausing during a fade-in turns to fading out; a voice mix already paused or on
                // its way there is left alone, so a repeated pause does not fade twice.
                if (pauseState == 0 || pauseState == 3) pauseState = 1;
            }
            else if (pauseState == 1 || pauseState == 2)
                pauseState = 3;
            // Publishes what was asked for, not whether the fade is over; prepare() reads it to
            // restore the state.
            pausedPub.store (c.value != 0.0, std::memory_order_release);
            break;
        case Cmd::clockPause: clockHeld = c.value != 0.0; break;
        case Cmd::clockReset: clock = 0; break;
        case Cmd::clockLength:
            // A negative count means that `value` is a length in seconds; otherwise `count` is in
            // frames and `value` is their rate. Two seconds at 48000 Hz are stored as 96000 frames
            // with cycleRate 48000.
            if (c.count < 0)
            {
                // A length in seconds: whole output frames.
                cycleFrames_ = std::max<std::int64_t> (0, std::llround (c.value * rate));
                cycleRate = rate;
            }
            else
            {
                cycleFrames_ = c.count;
                // At least 1, since the rate is a divisor in the line for loopLength.
                cycleRate = std::max (1, (int) c.value);
            }
            if (cycleFrames_ == 0) cycleRate = 0;
            loopLength = cycleFrames_ > 0 ? std::llround ((double) cycleFrames_ * rate / cycleRate) : 0;
            break;
        case Cmd::limiter:
            if (c.value != 0.0 && ! limiterOn)
                limiter.reset();
            limiterOn = c.value != 0.0;
            limiterPub.store (limiterOn, std::memory_order_release);
            break;
        // This and the next three commands keep plain pointers. The sender must keep the new
        // object alive while it is set, and the old one until doneSeq shows that the replacing
        // command was applied.
        case Cmd::setTaps:    taps = static_cast<const TapList*> (c.ptr); break;
        case Cmd::setOutput:  output = static_cast<OutputSink*> (const_cast<void*> (c.ptr)); break;
        case Cmd::setMicFeed: micFeed = static_cast<MicFeed*> (const_cast<void*> (c.ptr)); break;
        case Cmd::setDeviceCapture: deviceCapture = static_cast<CaptureBuffer*> (const_cast<void*> (c.ptr)); break;
        case Cmd::flanger:
            flanger.configure ((float) c.value, c.extra[0], c.extra[1], c.extra[2]);
            flangerLP.configure ((float) c.value, c.extra[0], c.extra[1], c.extra[2]);
            break;
        case Cmd::reverbShape:
            reverb.setRoomSize ((float) c.value, c.extra[0], c.extra[1]);
            break;
        case Cmd::echoLPSettings:
            // From here on applyParameter() no longer copies the echo's delay and decay to its
            // low-passed twin.
            echoLPSeparate = true;
            echoLP.setParameters ((float) c.value, c.extra[0]);
            break;
        case Cmd::heldLowPassCutoff:
            for (auto& lp : lowPass)
                lp.setCutoff ((float) c.value);
            break;
    }
}

void Engine::applyParameter (int index, float value) noexcept
{
    // The value is limited and stored first, because the effects take their settings in pairs: a
    // new cut is passed on with the stored res. The index must lie in 0 to paramCount - 1.
    params[index] = std::clamp (value, parameterMin[index], parameterMax[index]);
    const auto p = (Param) index;
    if (p == Param::cut || p == Param::res)
    {
        filter.setParameters (params[(int) Param::cut], params[(int) Param::res]);
        filterLP.setParameters (params[(int) Param::cut], params[(int) Param::res]);
    }
    else if (p == Param::rate || p == Param::depth)
    {
        flanger.setParameters (params[(int) Param::rate], params[(int) Param::depth]);
        flangerLP.setParameters (params[(int) Param::rate], params[(int) Param::depth]);
    }
    else if (p == Param::delay || p == Param::decay)
    {
        echo.setParameters (params[(int) Param::delay], params[(int) Param::decay]);
        if (! echoLPSeparate)
            echoLP.setParameters (params[(int) Param::delay], params[(int) Param::decay]);
    }
    else if (p == Param::roomLevel)
        reverb.setRoomLevel (params[index]);
}

//-------------------------------------------------------------------------------------------------
void Engine::gather (const SourceView& s, std::int64_t first, int count, bool loop, float* dst) noexcept
{
    // Copies `count` frames from `first`, which may lie before the clip, with at most two
    // channels. Outside the clip a loop wraps and a single pass gives silence; a streaming reader
    // is given the same request.
    const int outCh = std::min (s.channels, 2);
    if (s.reader != nullptr)
    {
        s.reader->fetch (first, count, loop, dst);
        return;
    }
    for (int k = 0; k < count; ++k)
    {
        auto f = first + k;
        if (loop)
        {
            // The remainder of a negative number is negative in C++: with 1000 frames, frame -1
            // stays -1 and becomes 999 by the addition. The interpolation thus sees the loop's
            // last frame before its first.
            f %= s.frames;
            if (f < 0) f += s.frames;
        }
        if (f < 0 || f >= s.frames)
        {
            for (int ch = 0; ch < outCh; ++ch) dst[k * outCh + ch] = 0.0f;
            continue;
        }
        const float* p = s.data + f * s.channels;
        for (int ch = 0; ch < outCh; ++ch) dst[k * outCh + ch] = p[ch];
    }
}

int Engine::readSource (const SourceView& s, double& pos, double step, bool loop, int n, const Sink& to) noexcept
{
    const auto frames = s.frames;
    const bool stereo = s.channels >= 2;
    const int outCh = stereo ? 2 : 1;
    // Works in chunks limited by the clip's end and the gather buffer, moving `pos` along. The
    // result is below n only when a source that does not loop has run out.
    int produced = 0;
    while (produced < n)
    {
        int count = n - produced;
        if (! loop)
        {
            if (pos >= (double) frames)
                break;
            // At step 0 the head stands still and never reaches the end, so there is nothing to
            // divide.
            if (step > 0.0)
            {
                // The output frames left before the end: from 998.5 in a clip of 1000 at step 1,
                // ceil (1.5) = 2 frames, read at 998.5 and 999.5.
                const double remain = std::ceil (((double) frames - pos) / step);
                if (remain < (double) count) count = std::max (1, (int) remain);
            }
        }
        Sink at = to;
        at.out += 2 * produced;
        // At unity speed on a whole frame no interpolation is needed, and the samples pass
        // exactly.
        const bool integral = step == 1.0 && pos == std::floor (pos);
        if (integral)
        {
            auto ip = (std::int64_t) pos;
            // Stops at the clip's end even when looping; the wrap follows below and the next chunk
            // starts at the beginning. That is also why gather() is called without looping here.
            count = (int) std::min<std::int64_t> (count, std::min<std::int64_t> (frames - ip, gatherFrames));
            const float* src;
            int stride;
            if (s.reader == nullptr)
            {
                src = s.data + ip * s.channels;
                stride = s.channels;
            }
            else
            {
                gather (s, ip, count, false, gatherBuf.get());
                src = gatherBuf.get();
                stride = outCh;
            }
            // A mono source reads the same sample for both sides.
            const int right = stereo ? 1 : 0;
            float* o = at.out;
            if (at.accumulate && stride == 2)
                for (int j = 0; j < 2 * count; j += 2)
                {
                    o[j] += src[j] * at.gl;
                    o[j + 1] += src[j + 1] * at.gr;
                }
            else if (at.accumulate)
                for (int j = 0; j < count; ++j)
                {
                    o[2 * j] += src[j * stride] * at.gl;
                    o[2 * j + 1] += src[j * stride + right] * at.gr;
                }
            else
                for (int j = 0; j < count; ++j)
                {
                    o[2 * j] = src[j * stride];
                    o[2 * j + 1] = src[j * stride + right];
                }
            pos += count;
        }
        else
        {
            // Limits the chunk so that its span of source frames, neighbours included, fits the
            // gather buffer. A faster step therefore produces fewer frames per chunk, but at least
            // one.
            const double maxCount = std::floor ((gatherFrames - 8) / std::max (step, 1e-9));
            if ((double) count > maxCount) count = std::max (1, (int) maxCount);
            const auto first = (std::int64_t) std::floor (pos) - 1;
            // The last position read lies count - 1 steps on, and its interpolation needs two more
            // frames.
            const auto last = (std::int64_t) std::floor (pos + step * (count - 1)) + 2;
            const int span = (int) (last - first + 1);
            const float* src;
            int stride;
            // Memory is read in place only if all neighbours lie inside the clip. At the edges,
            // gather() supplies the wrapped or silent frames.
            if (s.reader == nullptr && first >= 0 && last < frames)
            {
                src = s.data + first * s.channels;
                stride = s.channels;
            }
            else
            {
                gather (s, first, span, loop, gatherBuf.get());
                src = gatherBuf.get();
                stride = outCh;
            }
            // Between 1 and 2, as `first` is one frame before the head, which meets what
            // interpolate() requires.
            const double rel = pos - (double) first;
            if (stereo)
                interpolate<true> (src, stride, rel, step, count, at);
            else
                interpolate<false> (src, stride, rel, step, count, at);
            pos += step * count;
        }
        // A remainder rather than one subtraction, since a short clip can be passed several times
        // in a chunk. A looping head exactly at the end yields a chunk of 0 frames, wraps to 0
        // here and goes on.
        if (loop && pos >= (double) frames)
            pos = std::fmod (pos, (double) frames);
        produced += count;
    }
    // A scratch buffer gets silence after the end; a bus must keep what other voices have added.
    if (produced < n && ! to.accumulate)
        std::memset (to.out + 2 * produced, 0, sizeof (float) * 2 * (size_t) (n - produced));
    return produced;
}

void Engine::renderVoice (VoiceRt& v, int n) noexcept
{
    // The head's gains follow volume and pan, ramped across the block; a tail keeps its own.
    float tgL = v.gainL, tgR = v.gainR;
    const bool hasHead = v.playing && v.source != nullptr;
    if (hasHead)
    {
        gains (v.volume, v.pan, v.muted, v.source->channels >= 2, tgL, tgR);
        // The first block takes its gains at once, so a start is not ramped up from 0.
        if (! v.gainsSet)
        {
            v.gainL = tgL;
            v.gainR = tgR;
            v.gainsSet = true;
        }
    }
    // Straight onto the group's bus, or through a scratch mix while moving between groups.
    Bus& to = bus (v.group);
    // Also set for a voice that has only a tail left, so the group's effect counts it as input.
    to.hasInput = true;
    const bool crossfading = v.groupFade > 0;
    float* dest = crossfading ? tmpL.get() : to.mix.get();
    if (crossfading)
        std::memset (dest, 0, sizeof (float) * 2 * (size_t) n);

    auto addPlayhead = [&] (Playhead& h, bool isTail) -> int {
        const SourceView& src = isTail ? v.tailSource : *v.source;
        const double step = isTail ? v.tailStep : voiceStep (v);
        const bool loop = isTail ? false : v.loop;
        const float g0L = isTail ? v.tailGainL : v.gainL, g0R = isTail ? v.tailGainR : v.gainR;
        // The change per frame across this block: from 0.5 to 1.0 in 500 frames is 0.001. A tail
        // keeps the gains it was started with.
        const float dL = isTail ? 0.0f : (tgL - v.gainL) / (float) n;
        const float dR = isTail ? 0.0f : (tgR - v.gainR) / (float) n;
        // A tail is read no further than its fade, which its copy was sized for.
        const int len = isTail ? std::min (n, h.fadeOut) : n;
        const bool ramped = isTail || h.fadeIn > 0;
        Sink sink;
        int got;
        // Steady gains add straight onto the destination; a ramp or a fade needs the plain frames
        // in scratch first, to weigh each one.
        if (! ramped && dL == 0.0f && dR == 0.0f)
        {
            sink.out = dest;
            sink.accumulate = true;
            sink.gl = g0L;
            sink.gr = g0R;
            got = readSource (src, h.pos, step, loop, len, sink);
        }
        else
        {
            float* st = srcL.get();
            sink.out = st;
            got = readSource (src, h.pos, step, loop, len, sink);
            for (int j = 0; j < got; ++j)
            {
                // The counters hold what is left of a fade, so it continues across blocks. With
                // 300 of 400 frames left, a tail starts this block at 0.75 and a fading-in head at
                // 0.25.
                float g = 1.0f;
                if (isTail)
                    g = (float) (h.fadeOut - j) / (float) h.fadeOutLength;
                else if (j < h.fadeIn)
                    g = (float) (h.fadeInLength - h.fadeIn + j) / (float) h.fadeInLength;
                dest[2 * j] += st[2 * j] * (g0L + dL * (float) j) * g;
                dest[2 * j + 1] += st[2 * j + 1] * (g0R + dR * (float) j) * g;
            }
        }
        if (isTail) h.fadeOut -= len;
        else h.fadeIn = std::max (0, h.fadeIn - n);
        return got;
    };

    if (v.tailActive)
    {
        addPlayhead (v.tail, true);
        if (v.tail.fadeOut <= 0)
            v.tailActive = false;
    }
    if (hasHead)
    {
        const int got = addPlayhead (v.head, false);
        // A clip whose last frame falls exactly on the block's end still reads as playing, and
        // stops in the next block, which gets 0 frames.
        if (got < n && ! v.loop)
        {
            v.playing = false;                // reached its end: stops and rewinds
            v.head = Playhead {};
        }
    }
    // Stored only after the head is mixed, because addPlayhead() reads the old values as the start
    // of its ramp.
    v.gainL = tgL;
    v.gainR = tgR;

    if (crossfading)
    {
        Bus& from = bus (v.previousGroup);
        from.hasInput = true;
        for (int j = 0; j < n; ++j)
        {
            // The new group's share; the old one gets the rest, so the two add up to the voice's
            // full level. With half the fade left, the block starts at 0.5 each.
            const float w = std::min (1.0f, (float) (groupFadeFrames - v.groupFade + j) / (float) groupFadeFrames);
            for (int c = 0; c < 2; ++c)
            {
                to.mix[(size_t) (2 * j + c)] += dest[2 * j + c] * w;
                from.mix[(size_t) (2 * j + c)] += dest[2 * j + c] * (1.0f - w);
            }
        }
        v.groupFade = std::max (0, v.groupFade - n);
    }
}

void Engine::processGroups (int n) noexcept
{
    Bus& mainBus = bus (Group::main);
    for (int gi = 0; gi < groupCount; ++gi)
    {
        const auto g = (Group) gi;
        if (! isPadGroup (g))
            continue;
        Bus& b = buses[(size_t) gi];
        // How long the group's effect goes on after its last input.
        double tail = 0.0;
        switch (g)
        {
            case Group::filter: case Group::filterLP: tail = filter.tailSeconds(); break;
            case Group::flanger: case Group::flangerLP: tail = flanger.tailSeconds(); break;
            case Group::echo: tail = echo.tailSeconds(); break;
            case Group::echoLP: tail = echoLP.tailSeconds(); break;
            default: break;
        }
        // Relies on the order of Group: plainLP and the groups after it pass through a low-pass as
        // well, whose own tail is added.
        if (g >= Group::plainLP)
            tail += 0.05;
        if (b.hasInput)
        {
            b.active = true;
            b.quietFrames = 0;
        }
        else if (b.active)
        {
            b.quietFrames += n;
            // For the filter group at 48000 Hz, 0.1 s is 4800 frames: the first block that takes
            // the silent count above that switches it off.
            if ((double) b.quietFrames > tail * rate)
            {
                // Rung out: clear the effect so it starts clean when the group is used again.
                b.active = false;
                switch (g)
                {
                    case Group::filter: filter.reset(); break;
                    case Group::filterLP: filterLP.reset(); lowPass[1].reset(); break;
                    case Group::flanger: flanger.reset(); break;
                    case Group::flangerLP: flangerLP.reset(); lowPass[2].reset(); break;
                    case Group::echo: echo.reset(); break;
                    case Group::echoLP: echoLP.reset(); lowPass[3].reset(); break;
                    case Group::plainLP: lowPass[0].reset(); break;
                    default: break;
                }
            }
        }
        if (! b.active)
            continue;
        float* l = b.l.get();
        float* r = b.r.get();
        switch (g)
        {
            // The low-passed twins have their own effect instances. The lowPass indices (0 plain,
            // 1 filter, 2 flanger, 3 echo) must match those in the reset switch above.
            case Group::filter: filter.process (l, r, n); break;
            case Group::flanger: flanger.process (l, r, n); break;
            case Group::echo: echo.process (l, r, n); break;
            case Group::plainLP: lowPass[0].process (l, r, n); break;
            case Group::filterLP: filterLP.process (l, r, n); lowPass[1].process (l, r, n); break;
            case Group::flangerLP: flangerLP.process (l, r, n); lowPass[2].process (l, r, n); break;
            case Group::echoLP: echoLP.process (l, r, n); lowPass[3].process (l, r, n); break;
            default: break;
        }
        for (int j = 0; j < n; ++j)
        {
            mainBus.l[j] += l[j];
            mainBus.r[j] += r[j];
        }
        mainBus.hasInput = true;
    }
    // Runs without new input too, so the reverb can ring out; renderBlock() has cleared main's
    // sides in that case.
    reverb.process (mainBus.l.get(), mainBus.r.get(), n);
    Bus& master = bus (Group::master);
    for (int j = 0; j < n; ++j)
    {
        master.l[j] += mainBus.l[j];
        master.r[j] += mainBus.r[j];
    }
}

void Engine::renderBlock (float* out, int n) noexcept
{
    // While paused, voices, effects and clock stand still, but the listener side below goes on
    // with silence.
    if (pauseState == 2)
    {
        std::memset (out, 0, sizeof (float) * (size_t) n * 2);
    }
    else
    {
        for (auto& b : buses)
            b.hasInput = false;
        // A voice that has stopped is still rendered until its tail has faded.
        for (auto& v : voices)
            if (v.assigned && ((v.playing && v.source != nullptr) || v.tailActive))
                renderVoice (v, n);
        // Voices mix interleaved (one pair store per frame); the effects work on the two sides.
        for (auto& b : buses)
        {
            float* l = b.l.get();
            float* r = b.r.get();
            if (! b.hasInput)
            {
                // Only a bus that is summed or still ringing reads its sides.
                const bool used = b.active || &b == &bus (Group::main) || &b == &bus (Group::master);
                if (used)
                {
                    std::memset (l, 0, sizeof (float) * (size_t) n);
                    std::memset (r, 0, sizeof (float) * (size_t) n);
                }
                continue;
            }
            float* m = b.mix.get();
            for (int j = 0; j < n; ++j)
            {
                l[j] = m[2 * j];
                r[j] = m[2 * j + 1];
            }
            std::memset (m, 0, sizeof (float) * 2 * (size_t) n);   // ready for the next block
        }
        processGroups (n);
        float* ml = bus (Group::master).l.get();
        float* mr = bus (Group::master).r.get();
        // The limiter sits before the listener: what is heard, recorded, tapped and written.
        if (limiterOn)
            limiter.process (ml, mr, n);
        if (pauseState == 1 || pauseState == 3)
        {
            // One block of fade into or out of the global pause.
            for (int j = 0; j < n; ++j)
            {
                // Counts from j + 1, so the last frame is exactly 1 on the way in and exactly 0 on
                // the way out, meeting the next block without a step.
                const float up = (float) (j + 1) / (float) n;
                const float g = pauseState == 1 ? 1.0f - up : up;
                out[2 * j] = ml[j] * g;
                out[2 * j + 1] = mr[j] * g;
            }
            pauseState = pauseState == 1 ? 2 : 0;
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                out[2 * j] = ml[j];
                out[2 * j + 1] = mr[j];
            }
        }
        // The clock runs through both fade blocks but not through the pause itself.
        if (! clockHeld)
            clock += n;
    }

    // Listener side: spectrum history, tap, output file, microphone file.
    for (int j = 0; j < n; ++j)
    {
        history[0][(size_t) historyPos] = out[2 * j];
        history[1][(size_t) historyPos] = out[2 * j + 1];
        // The mask wraps the position, which needs a size that is a power of two.
        historyPos = (historyPos + 1) & (SpectrumFrames::size - 1);
    }
    if (taps != nullptr)
    {
        for (const auto& [token, tap] : taps->taps)
        {
            // The copy is made again for each tap, so they all start from the same block and `out`
            // itself is not handed over. Taps run on the audio thread and delay it for as long as
            // they take.
            std::memcpy (tapCopy.get(), out, sizeof (float) * (size_t) n * 2);
            tap (std::span<const float> (tapCopy.get(), (size_t) n * 2), 2);
        }
    }
    // If the ring does not take the block, its frames are counted as dropped; the audio thread
    // does not wait for the writer.
    if (output != nullptr && ! output->ring.write (out, (size_t) n * 2))
        output->droppedFrames.fetch_add ((std::uint64_t) n, std::memory_order_relaxed);
    if (micFeed != nullptr && micFeed->capture != nullptr)
    {
        auto& f = *micFeed;
        // The fraction carries over, so the capture keeps its rate in the long run: 512 frames at
        // 48000 Hz owe 470.4 samples at 44100 Hz, of which 470 are written now and 0.4 stays owed.
        f.owed += (double) n * f.capture->rate() / (double) rate;
        int want = (int) f.owed;
        f.owed -= want;
        float* buf = outScratch.get();
        while (want > 0)
        {
            const int chunk = std::min (want, maxBlock * 2);
            // Past the end of the file the capture receives silence and keeps moving.
            for (int j = 0; j < chunk; ++j)
                buf[j] = f.cursor + j < f.sourceFrames ? f.source[f.cursor + j] : 0.0f;
            f.cursor += chunk;
            f.capture->write (buf, chunk);
            want -= chunk;
        }
    }
    // Counts paused blocks as well, unlike the clock.
    rendered.fetch_add (n, std::memory_order_release);
}

void Engine::publish() noexcept
{
    auto& w = spectrum.writeBuffer();
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < SpectrumFrames::size; ++k)
            w.samples[(size_t) (ch * SpectrumFrames::size + k)] = history[ch][(size_t) ((historyPos + k) & (SpectrumFrames::size - 1))];
    spectrum.publish();

    for (int i = 0; i < maxVoices; ++i)
    {
        const auto& v = voices[(size_t) i];
        if (! v.assigned)
            continue;
        auto& p = published[(size_t) i];
        p.playing.store (v.playing, std::memory_order_relaxed);
        p.position.store (v.source != nullptr ? v.head.pos / v.source->rate : 0.0, std::memory_order_relaxed);
        // Stored last, with release: a reader that acquires this generation also sees the playing
        // flag and position stored before it, and can tell whose values they are.
        p.gen.store (v.gen, std::memory_order_release);
    }
    clockPub.store (clock, std::memory_order_relaxed);
    loopPub.store (loopLength, std::memory_order_relaxed);
    cycleFramesPub.store (cycleFrames_, std::memory_order_relaxed);
    cycleRatePub.store (cycleRate, std::memory_order_relaxed);
}
} // namespace engine::audio::rt
