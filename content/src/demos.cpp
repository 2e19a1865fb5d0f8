#include "demos.h"

namespace content
{
namespace
{
// One section lasts one loop cycle; each entry picks a variation (1 … 4) per row, 0 = silent.
struct Section
{
    int var[kRows];   // A drums, B tune, C vocals, D bass, E percussion, F background
    bool riser = false, impact = false;
};

const std::vector<Section>& arrangement (int which)
{
    static const std::vector<Section> a[3] = {
        // Night Drive: pads and voices first, the groove builds, a drop, then a cooler ending.
        { { { 0, 0, 1, 0, 0, 1 } }, { { 3, 0, 1, 0, 0, 1 } }, { { 3, 1, 0, 1, 1, 1 } }, { { 1, 1, 2, 1, 1, 1 }, true },
          { { 2, 3, 4, 4, 2, 3 }, false, true }, { { 2, 3, 3, 4, 2, 3 } }, { { 2, 2, 3, 2, 4, 2 } }, { { 4, 4, 2, 2, 3, 2 } },
          { { 1, 4, 1, 1, 1, 4 } }, { { 0, 4, 1, 0, 0, 1 } } },
        // Rainy Window: a short lo-fi piece.
        { { { 0, 1, 0, 0, 0, 1 } }, { { 1, 1, 0, 1, 1, 1 } }, { { 2, 3, 2, 1, 2, 2 } }, { { 3, 4, 3, 3, 3, 2 } },
          { { 1, 2, 1, 2, 4, 4 } }, { { 0, 1, 1, 0, 0, 1 } } },
        // Neon Run: rolling drum and bass.
        { { { 0, 0, 1, 0, 0, 2 } }, { { 0, 1, 1, 0, 0, 2 } }, { { 3, 1, 0, 2, 1, 2 } }, { { 1, 1, 2, 2, 1, 1 }, true },
          { { 2, 2, 3, 1, 2, 1 }, false, true }, { { 2, 2, 3, 1, 2, 1 } }, { { 4, 3, 4, 3, 4, 3 } }, { { 4, 3, 4, 3, 4, 3 } },
          { { 2, 4, 3, 1, 3, 4 } }, { { 2, 4, 2, 1, 3, 4 } }, { { 3, 2, 1, 4, 1, 1 } }, { { 0, 2, 1, 0, 0, 1 } } },
    };
    return a[which];
}
} // namespace

const std::vector<DemoTrack>& demoTracks()
{
    static const std::vector<DemoTrack> t = { { "Night Drive", 0 }, { "Rainy Window", 7 }, { "Neon Run", 2 } };
    return t;
}

Stereo renderDemo (const DemoTrack& track, const RenderedPreset& m)
{
    int which = 0;
    for (size_t i = 0; i < demoTracks().size(); ++i)
        if (demoTracks()[i].title == track.title) which = int (i);
    const auto& sections = arrangement (which);
    const size_t cycle = m.loops[0].size();
    const size_t tail = size_t (frames (2.0));
    Stereo out (cycle * sections.size() + tail);
    for (size_t s = 0; s < sections.size(); ++s)
    {
        const size_t at = s * cycle;
        for (int row = 0; row < kRows; ++row)
        {
            int v = sections[s].var[row];
            if (v == 0) continue;
            const Stereo& loop = m.loops[size_t (row * 4 + v - 1)];
            for (size_t i = 0; i < cycle; ++i)
            {
                out.l[at + i] += loop.l[i] * 0.62f;
                out.r[at + i] += loop.r[i] * 0.62f;
            }
        }
        if (sections[s].riser)
        {
            const Stereo& r = m.shots[9];
            long start = long (at + cycle) - long (r.size());
            out.add (r.l, start, 0.5, 0.0, false);
            out.add (r.r, start, 0.0, 0.5, false);
        }
        if (sections[s].impact)
        {
            out.add (m.shots[10].l, long (at), 0.5, 0.0, false);
            out.add (m.shots[10].r, long (at), 0.0, 0.5, false);
        }
    }
    // The last section rings out: let its loops' reverb tails fade over the tail.
    const Section& last = sections.back();
    for (int row = 0; row < kRows; ++row)
    {
        int v = last.var[row];
        if (v == 0) continue;
        const Stereo& loop = m.loops[size_t (row * 4 + v - 1)];
        for (size_t i = 0; i < tail; ++i)
        {
            double g = 1.0 - double (i) / double (tail);
            out.l[cycle * sections.size() + i] += float (loop.l[i % cycle] * 0.62 * g * g * g);
            out.r[cycle * sections.size() + i] += float (loop.r[i % cycle] * 0.62 * g * g * g);
        }
    }
    // Gentle bus saturation, then the master level with headroom.
    double pk = std::max (out.peak(), 1e-6);
    for (size_t i = 0; i < out.size(); ++i)
    {
        out.l[i] = float (softClip (out.l[i] / pk * 1.4) / softClip (1.4) * pk);
        out.r[i] = float (softClip (out.r[i] / pk * 1.4) / softClip (1.4) * pk);
    }
    out.scale (dbToGain (-1.5) / std::max (out.peak(), 1e-6));
    fadeEdges (out.l, frames (0.3), frames (1.5));
    fadeEdges (out.r, frames (0.3), frames (1.5));
    return out;
}
} // namespace content
