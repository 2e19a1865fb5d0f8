#include "engine/audio/rt/engine.h"

#include "engine/audio/rt/audio_thread.h"
#include "engine/audio/rt/stream_reader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::audio::rt
{
namespace
{
constexpr float halfPi = 1.57079632679f;

inline float cubic (float y0, float y1, float y2, float y3, float f) noexcept
{
    // Catmull-Rom through four neighbours.
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
}

// Reads n frames by 4-point interpolation from src (stride floats per frame), starting at the
// fractional frame pos (relative to src, at least 1) and moving by step.
template <bool Stereo>
void interpolate (const float* src, int stride, double pos, double step, int n, float* l, float* r) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const auto i = (std::int64_t) pos;
        const float f = (float) (pos - (double) i);
        const float* p = src + (i - 1) * stride;
        l[j] = cubic (p[0], p[stride], p[2 * stride], p[3 * stride], f);
        if constexpr (Stereo)
            r[j] = cubic (p[1], p[stride + 1], p[2 * stride + 1], p[3 * stride + 1], f);
        pos += step;
    }
    if constexpr (! Stereo)
        std::memcpy (r, l, sizeof (float) * (size_t) n);
}

void gains (float volume, float pan, bool muted, float& gl, float& gr) noexcept
{
    // Constant-power pan law: theta = (pan + 1) * pi / 4; left cos, right sin. At the centre each
    // side gets -3 dB; at -1 the right side is silent.
    const float v = muted ? 0.0f : volume;
    const float theta = (std::clamp (pan, -1.0f, 1.0f) + 1.0f) * (halfPi * 0.5f);
    gl = v * std::cos (theta);
    gr = v * std::sin (theta);
    if (pan <= -1.0f) gr = 0.0f;
    if (pan >= 1.0f) gl = 0.0f;
}

bool isPadGroup (Group g) noexcept { return g != Group::master && g != Group::main; }
} // namespace

Engine::Engine() : queue (1 << 14)
{
    for (auto& b : buses)
    {
        b.l = std::make_unique<float[]> (maxBlock);
        b.r = std::make_unique<float[]> (maxBlock);
    }
    tmpL = std::make_unique<float[]> (maxBlock);
    tmpR = std::make_unique<float[]> (maxBlock);
    srcL = std::make_unique<float[]> (maxBlock);
    srcR = std::make_unique<float[]> (maxBlock);
    gatherBuf = std::make_unique<float[]> ((size_t) (gatherFrames + 8) * 2);
    tapCopy = std::make_unique<float[]> (maxBlock * 2);
    outScratch = std::make_unique<float[]> (maxBlock * 2);
    tailCopies = std::make_unique<float[]> ((size_t) maxVoices * tailCopyFrames * 2);
    for (int i = 0; i < paramCount; ++i)
        params[i] = parameterStart[i];
}

Engine::~Engine() = default;

void Engine::prepare (int sampleRate, int blockSize)
{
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
    for (int i = 0; i < paramCount; ++i)
        applyParameter (i, params[i]);
    for (auto& b : buses)
    {
        b.active = false;
        b.quietFrames = 0;
    }
    for (auto& h : history)
        h.fill (0.0f);
    pauseState = pausedPub.load() ? 2 : 0;
    rendered.store (0);
    clock = 0;
    clockPub.store (0);
}

void Engine::applyPending() noexcept
{
    queue.popAll ([this] (const Command& c) { apply (c); });
    doneSeq.store (lastSeq, std::memory_order_release);
    publish();
}

void Engine::render (float* out, int frames) noexcept
{
    AudioCallbackScope scope;
    juce::ScopedNoDenormals noDenormals;
    queue.popAll ([this] (const Command& c) { apply (c); });
    while (frames > 0)
    {
        const int n = std::min (frames, maxBlock);
        renderBlock (out, n);
        out += n * 2;
        frames -= n;
    }
    doneSeq.store (lastSeq, std::memory_order_release);
    publish();
}

//-------------------------------------------------------------------------------------------------
void Engine::startTail (VoiceRt& v) noexcept
{
    // The current playhead fades out on its own while the voice's state already reads stopped.
    if (! v.playing || v.source == nullptr)
        return;
    v.tail = v.head;
    v.tail.fadeIn = 0;
    v.tail.fadeOut = declickFrames;
    v.tailActive = true;
    v.tailOwnCopy = false;
    const auto& s = *v.source;
    if (s.reader != nullptr)
    {
        const double step = (double) std::clamp (v.pitch, 0.0f, 8.0f) * ((double) s.rate / (double) rate);
        const auto first = (std::int64_t) std::floor (v.head.pos) - 1;
        const int count = (int) std::ceil (declickFrames * step) + 4;
        if (count > tailCopyFrames)
        {
            v.tailActive = false;          // too fast to keep a copy: the tail is cut
            return;
        }
        float* buf = tailCopies.get() + (size_t) (&v - voices.data()) * tailCopyFrames * 2;
        s.reader->fetch (first, count, v.loop, buf);
        v.tailSource = SourceView { buf, nullptr, count, std::min (s.channels, 2), s.rate };
        v.tail.pos = v.head.pos - (double) first;
        v.tailOwnCopy = true;
    }
}

void Engine::jumpTo (VoiceRt& v, double pos) noexcept
{
    v.head.pos = pos;
    if (v.source != nullptr && v.source->reader != nullptr)
        v.source->reader->prefetch ((std::int64_t) pos - 4);
}

void Engine::apply (const Command& c) noexcept
{
    lastSeq = c.seq;
    VoiceRt* v = nullptr;
    if (c.slot >= 0 && c.slot < maxVoices)
    {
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
        case Cmd::voiceRelease:
            *v = VoiceRt {};
            break;
        case Cmd::voiceClip:
            v->source = static_cast<const SourceView*> (c.ptr);
            v->playing = false;
            v->tailActive = false;         // the old clip may be freed once this block is done
            v->head = Playhead {};
            break;
        case Cmd::voicePlay:
            if (clipFrames (*v) <= 0) return;
            if (v->playing)
            {
                startTail (*v);
                v->head = Playhead {};
                jumpTo (*v, 0.0);
            }
            else
            {
                v->playing = true;
                v->head.fadeIn = v->head.pos > 0.0 ? declickFrames : 0;
            }
            break;
        case Cmd::voicePlayInPhase:
        {
            if (clipFrames (*v) <= 0) return;
            startTail (*v);
            const auto cycle = loopLength > 0 ? clock % loopLength : clock;
            // Same rates give a factor of exactly 1, so the position is the clock's frame itself.
            double pos = (double) cycle * ((double) v->source->rate / (double) rate);
            pos = std::fmod (pos, (double) v->source->frames);
            v->head = Playhead {};
            jumpTo (*v, pos);
            v->head.fadeIn = pos > 0.0 ? declickFrames : 0;
            v->playing = true;
            break;
        }
        case Cmd::voicePause:
            startTail (*v);
            v->playing = false;
            break;
        case Cmd::voiceStop:
            startTail (*v);
            v->playing = false;
            v->head = Playhead {};
            jumpTo (*v, 0.0);
            break;
        case Cmd::voicePosition:
        {
            if (v->source == nullptr) return;
            const double pos = std::clamp (c.value * v->source->rate, 0.0, (double) v->source->frames);
            if (v->playing)
            {
                startTail (*v);
                v->head.fadeIn = declickFrames;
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
                if (pauseState == 0 || pauseState == 3) pauseState = 1;
            }
            else if (pauseState == 1 || pauseState == 2)
                pauseState = 3;
            pausedPub.store (c.value != 0.0, std::memory_order_release);
            break;
        case Cmd::clockPause: clockHeld = c.value != 0.0; break;
        case Cmd::clockReset: clock = 0; break;
        case Cmd::clockLength: loopLength = std::max<std::int64_t> (0, std::llround (c.value * rate)); break;
        case Cmd::setTaps:    taps = static_cast<const TapList*> (c.ptr); break;
        case Cmd::setOutput:  output = static_cast<OutputSink*> (const_cast<void*> (c.ptr)); break;
        case Cmd::setMicFeed: micFeed = static_cast<MicFeed*> (const_cast<void*> (c.ptr)); break;
        case Cmd::flanger:
            flanger.configure ((float) c.value, c.extra[0], c.extra[1], c.extra[2]);
            flangerLP.configure ((float) c.value, c.extra[0], c.extra[1], c.extra[2]);
            break;
        case Cmd::reverbShape:
            reverb.setRoomSize ((float) c.value, c.extra[0], c.extra[1]);
            break;
    }
}

void Engine::applyParameter (int index, float value) noexcept
{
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
        echoLP.setParameters (params[(int) Param::delay], params[(int) Param::decay]);
    }
    else if (p == Param::roomLevel)
        reverb.setRoomLevel (params[index]);
}

//-------------------------------------------------------------------------------------------------
void Engine::gather (const SourceView& s, std::int64_t first, int count, bool loop, float* dst) noexcept
{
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

int Engine::readSource (const SourceView& s, double& pos, double step, bool loop, int n, float* l, float* r) noexcept
{
    const auto frames = s.frames;
    const bool stereo = s.channels >= 2;
    const int outCh = stereo ? 2 : 1;
    int produced = 0;
    while (produced < n)
    {
        int count = n - produced;
        if (! loop)
        {
            if (pos >= (double) frames)
                break;
            if (step > 0.0)
            {
                const double remain = std::ceil (((double) frames - pos) / step);
                if (remain < (double) count) count = std::max (1, (int) remain);
            }
        }
        float* ol = l + produced;
        float* orr = r + produced;
        const bool integral = step == 1.0 && pos == std::floor (pos);
        if (integral)
        {
            auto ip = (std::int64_t) pos;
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
            for (int j = 0; j < count; ++j)
                ol[j] = src[j * stride];
            if (stereo)
                for (int j = 0; j < count; ++j) orr[j] = src[j * stride + 1];
            else
                std::memcpy (orr, ol, sizeof (float) * (size_t) count);
            pos += count;
        }
        else
        {
            const double maxCount = std::floor ((gatherFrames - 8) / std::max (step, 1e-9));
            if ((double) count > maxCount) count = std::max (1, (int) maxCount);
            const auto first = (std::int64_t) std::floor (pos) - 1;
            const auto last = (std::int64_t) std::floor (pos + step * (count - 1)) + 2;
            const int span = (int) (last - first + 1);
            const float* src;
            int stride;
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
            const double rel = pos - (double) first;
            if (stereo)
                interpolate<true> (src, stride, rel, step, count, ol, orr);
            else
                interpolate<false> (src, stride, rel, step, count, ol, orr);
            pos += step * count;
        }
        if (loop && pos >= (double) frames)
            pos = std::fmod (pos, (double) frames);
        produced += count;
    }
    if (produced < n)
    {
        std::memset (l + produced, 0, sizeof (float) * (size_t) (n - produced));
        std::memset (r + produced, 0, sizeof (float) * (size_t) (n - produced));
    }
    return produced;
}

void Engine::renderVoice (VoiceRt& v, int n) noexcept
{
    const auto& s = *v.source;
    float tgL, tgR;
    gains (v.volume, v.pan, v.muted, tgL, tgR);
    if (! v.gainsSet)
    {
        v.gainL = tgL;
        v.gainR = tgR;
        v.gainsSet = true;
    }
    const double step = (double) std::clamp (v.pitch, 0.0f, 8.0f) * ((double) s.rate / (double) rate);
    float* tl = tmpL.get();
    float* tr = tmpR.get();
    std::memset (tl, 0, sizeof (float) * (size_t) n);
    std::memset (tr, 0, sizeof (float) * (size_t) n);
    const float dL = (tgL - v.gainL) / (float) n, dR = (tgR - v.gainR) / (float) n;

    auto addPlayhead = [&] (Playhead& h, bool isTail) -> int {
        int len = n;
        if (isTail) len = std::min (n, h.fadeOut);
        const bool own = isTail && v.tailOwnCopy;
        const int got = readSource (own ? v.tailSource : s, h.pos, step, own ? false : v.loop, len, srcL.get(), srcR.get());
        const float* sl = srcL.get();
        const float* sr = srcR.get();
        for (int j = 0; j < got; ++j)
        {
            float g = 1.0f;
            if (isTail)
                g = (float) (h.fadeOut - j) / (float) declickFrames;
            else if (h.fadeIn > 0 && j < h.fadeIn)
                g = (float) (declickFrames - h.fadeIn + j) / (float) declickFrames;
            const float gl = (v.gainL + dL * (float) j) * g;
            const float gr = (v.gainR + dR * (float) j) * g;
            tl[j] += sl[j] * gl;
            tr[j] += sr[j] * gr;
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
    if (v.playing)
    {
        const int got = addPlayhead (v.head, false);
        if (got < n && ! v.loop)
        {
            v.playing = false;                // reached its end: stops and rewinds
            v.head = Playhead {};
        }
    }
    v.gainL = tgL;
    v.gainR = tgR;

    Bus& to = bus (v.group);
    to.hasInput = true;
    if (v.groupFade > 0)
    {
        Bus& from = bus (v.previousGroup);
        from.hasInput = true;
        for (int j = 0; j < n; ++j)
        {
            const float w = std::min (1.0f, (float) (groupFadeFrames - v.groupFade + j) / (float) groupFadeFrames);
            to.l[j] += tl[j] * w;
            to.r[j] += tr[j] * w;
            from.l[j] += tl[j] * (1.0f - w);
            from.r[j] += tr[j] * (1.0f - w);
        }
        v.groupFade = std::max (0, v.groupFade - n);
    }
    else
    {
        for (int j = 0; j < n; ++j)
        {
            to.l[j] += tl[j];
            to.r[j] += tr[j];
        }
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
        double tail = 0.0;
        switch (g)
        {
            case Group::filter: case Group::filterLP: tail = filter.tailSeconds(); break;
            case Group::flanger: case Group::flangerLP: tail = flanger.tailSeconds(); break;
            case Group::echo: tail = echo.tailSeconds(); break;
            case Group::echoLP: tail = echoLP.tailSeconds(); break;
            default: break;
        }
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
    if (pauseState == 2)
    {
        std::memset (out, 0, sizeof (float) * (size_t) n * 2);
    }
    else
    {
        for (auto& b : buses)
        {
            std::memset (b.l.get(), 0, sizeof (float) * (size_t) n);
            std::memset (b.r.get(), 0, sizeof (float) * (size_t) n);
            b.hasInput = false;
        }
        for (auto& v : voices)
            if (v.assigned && v.source != nullptr && (v.playing || v.tailActive))
                renderVoice (v, n);
        processGroups (n);
        const float* ml = bus (Group::master).l.get();
        const float* mr = bus (Group::master).r.get();
        if (pauseState == 1 || pauseState == 3)
        {
            // One block of fade into or out of the global pause.
            for (int j = 0; j < n; ++j)
            {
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
        if (! clockHeld)
            clock += n;
    }

    // Listener side: spectrum history, tap, output file, microphone file.
    for (int j = 0; j < n; ++j)
    {
        history[0][(size_t) historyPos] = out[2 * j];
        history[1][(size_t) historyPos] = out[2 * j + 1];
        historyPos = (historyPos + 1) & (SpectrumFrames::size - 1);
    }
    if (taps != nullptr)
    {
        for (const auto& [token, tap] : taps->taps)
        {
            std::memcpy (tapCopy.get(), out, sizeof (float) * (size_t) n * 2);
            tap (std::span<const float> (tapCopy.get(), (size_t) n * 2), 2);
        }
    }
    if (output != nullptr && ! output->ring.write (out, (size_t) n * 2))
        output->droppedFrames.fetch_add ((std::uint64_t) n, std::memory_order_relaxed);
    if (micFeed != nullptr && micFeed->capture != nullptr && pauseState != 2)
    {
        auto& f = *micFeed;
        f.owed += (double) n * f.capture->rate() / (double) rate;
        int want = (int) f.owed;
        f.owed -= want;
        float* buf = outScratch.get();
        while (want > 0)
        {
            const int chunk = std::min (want, maxBlock * 2);
            for (int j = 0; j < chunk; ++j)
                buf[j] = f.cursor + j < f.sourceFrames ? f.source[f.cursor + j] : 0.0f;
            f.cursor += chunk;
            f.capture->write (buf, chunk);
            want -= chunk;
        }
    }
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
        p.gen.store (v.gen, std::memory_order_release);
    }
    clockPub.store (clock, std::memory_order_relaxed);
    loopPub.store (loopLength, std::memory_order_relaxed);
}
} // namespace engine::audio::rt
