/*
 * Synthesises music presets in memory: a table of eight genres holds harmony, rhythm strings and
 * sound settings, and rendering turns one entry into loops and one-shots. The tempo fixes the loop
 * length, which Ctx combines with the genre so that the renderers can ask it for chords and frame
 * positions. Rhythm strings become events, events become synthesised notes, and the notes are
 * summed into a loop-sized stereo buffer before effects, ducking, DC removal and levelling, in
 * that order. Each loop and each one-shot has its own seeded Rng, so the order of random draws
 * inside a renderer is part of the resulting sound.
 */
#include "music.h"

#include <map>
#include <stdexcept>

namespace content
{
namespace
{
// ---- harmony ---------------------------------------------------------------------------------
using Scale = std::array<int, 7>;
// Entries are semitones above the tonic in ascending order, and note() depends on there being
// seven. In all five tables degree 4 is 7 semitones, a perfect fifth, which the tuned drums and
// the drone pad rely on when they ask for note (4, ...).
const Scale kAeolian { 0, 2, 3, 5, 7, 8, 10 };
const Scale kDorian { 0, 2, 3, 5, 7, 9, 10 };
const Scale kLydian { 0, 2, 4, 6, 7, 9, 11 };
const Scale kMajor { 0, 2, 4, 5, 7, 9, 11 };
const Scale kHarmonicMinor { 0, 2, 3, 5, 7, 8, 11 };

// A span stores no end: it lasts until the next span's beat, or to the end of the loop for the
// last one. Lists must therefore be in ascending order of beat and start at beat 0.
struct ChordSpan
{
    double beat;   // where the chord starts, in beats from the loop start
    int degree;    // scale degree of its root, 0 = tonic
    int size;      // 3 triad, 4 seventh, 5 ninth
};

// Rounds towards minus infinity for a positive b, where plain integer division rounds towards
// zero. For b = 7, -1 and -7 both give -1, and -8 gives -2.
int floorDiv (int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Harmony
{
    int tonic = 0;   // pitch class of the key note
    Scale scale {};
    std::vector<ChordSpan> prog;

    // MIDI note of scale degree `d` (any integer) counted from the tonic of `octave`.
    int note (int d, int octave) const
    {
        // Splits the degree into whole octaves and an index from 0 to 6, so negative degrees and
        // degrees past the seventh both work. With tonic 9 in Aeolian, note (-1, 2) has o = -1 and
        // index 6, giving 12 * 2 + 9 + 10 = 43, two semitones below note (0, 2) = 45.
        int o = floorDiv (d, 7);
        return 12 * (octave + 1 + o) + tonic + scale[size_t (d - 7 * o)];
    }
    // Finds the chord sounding at a beat. The result refers to an element of prog, so it is valid
    // only while prog is left unchanged.
    const ChordSpan& at (double beat) const
    {
        // Positions past the end wrap round to the start of the loop.
        beat = std::fmod (beat, 4.0 * kBars);
        const ChordSpan* c = &prog.front();
        // The last span that has already started wins, which is why prog must be sorted. The small
        // tolerance makes a position exactly on a boundary belong to the new chord despite
        // rounding.
        for (auto& s : prog)
            if (s.beat <= beat + 1e-9) c = &s;
        return *c;
    }
    // Chord tones, each placed in [low, low + 12): a close voicing that moves smoothly.
    std::vector<int> voicing (const ChordSpan& c, int low) const
    {
        // Stacks thirds from the chord's degree, then folds each tone by octaves into the
        // register. Am9 with low = 57 yields 57, 59, 60, 64, 67, so the ninth (59) sits between
        // the root and the third instead of on top.
        std::vector<int> out;
        for (int k = 0; k < c.size; ++k)
        {
            int m = note (c.degree + 2 * k, 0);
            while (m < low) m += 12;
            while (m >= low + 12) m -= 12;
            out.push_back (m);
        }
        // After sorting, index 0 is the lowest note of the register and not necessarily the root;
        // the arpeggios and the hook index the result in this order. Sorting also has to come
        // before unique, which removes only neighbouring repeats.
        std::sort (out.begin(), out.end());
        out.erase (std::unique (out.begin(), out.end()), out.end());
        return out;
    }
    // Compares pitch classes, so the octave of the note is irrelevant. A difference that is a
    // multiple of 12 leaves remainder 0 whether it is positive or negative.
    bool isChordTone (const ChordSpan& c, int midi) const
    {
        // Stops at the seventh: the ninth of a five-note chord counts as a passing tone for the
        // melody, although voicing() does play it.
        for (int k = 0; k < std::min (c.size, 4); ++k)
            if ((note (c.degree + 2 * k, 0) - midi) % 12 == 0) return true;
        return false;
    }
    bool inScale (int midi) const
    {
        // The second modulo brings a negative remainder back into 0 to 11, as happens when midi is
        // below tonic.
        int pc = ((midi - tonic) % 12 + 12) % 12;
        return std::find (scale.begin(), scale.end(), pc) != scale.end();
    }
};

// ---- patterns --------------------------------------------------------------------------------
// Rhythms are strings of sixteenth notes, 16 characters (repeated for the second bar) or 32.
std::string expand (const char* p)
{
    std::string s (p);
    // One bar is doubled here, so the parsers can count on 32 steps. Lanes of one groove may
    // therefore mix one-bar and two-bar patterns.
    if (s.size() == 16) s += s;
    // A mistyped pattern throws when the loop using it is rendered, not when the genre table is
    // built.
    if (s.size() != 32) throw std::runtime_error ("pattern must have 16 or 32 steps: " + std::string (p));
    return s;
}

double velocityOf (char c)
{
    switch (c)
    {
        case 'X': return 1.0;
        case 'x': return 0.82;
        case 'o': return 0.6;
        case 'g': return 0.36;
        // Any other character that reaches this point is accepted as a hit of medium strength
        // instead of being rejected.
        default: return 0.8;
    }
}

// Steps are fractional so that rolls can fall between sixteenths. Hits carry no length, because
// drum sounds take none from the pattern.
struct Hit
{
    double step;
    double vel;
};
// Drum hits: X x o g are velocities; r is a pair of 32nds, T a roll of four 64ths.
std::vector<Hit> parseHits (const char* p)
{
    std::vector<Hit> out;
    std::string s = expand (p);
    for (size_t i = 0; i < s.size(); ++i)
    {
        char c = s[i];
        if (c == '.' || c == '-') continue;
        // Both rolls stay inside their own sixteenth. A T at step 9 gives hits at 9, 9.25, 9.5 and
        // 9.75 with velocities 0.4, 0.5, 0.6 and 0.7, a small crescendo, while r gets softer on
        // its second hit.
        if (c == 'r') { out.push_back ({ double (i), 0.62 }); out.push_back ({ i + 0.5, 0.48 }); }
        else if (c == 'T') for (int k = 0; k < 4; ++k) out.push_back ({ i + k * 0.25, 0.4 + 0.1 * k });
        else out.push_back ({ double (i), velocityOf (c) });
    }
    return out;
}

struct NoteEvent
{
    int step;
    int len;    // in sixteenths
    char c;
};
// Tuned rhythms: every character but '.' and '-' starts a note, '-' holds it.
std::vector<NoteEvent> parseNotes (const char* p)
{
    std::vector<NoteEvent> out;
    std::string s = expand (p);
    for (int i = 0; i < 32; ++i)
    {
        char c = s[size_t (i)];
        // A '-' that does not follow a note or another held step lands here and is a plain rest:
        // in "1.-.8." the first note has length 1 and step 2 is silent.
        if (c == '.' || c == '-') continue;
        // Counts the note's own step plus the holds after it, so "x--.x-" gives lengths 3 and 2. A
        // hold stops at step 31 and does not continue into the start of the loop.
        int len = 1;
        while (i + len < 32 && s[size_t (i + len)] == '-') ++len;
        out.push_back ({ i, len, c });
    }
    return out;
}

// ---- kits and row recipes --------------------------------------------------------------------
enum class Drum { Kick, Snare, Clap, Hat, Open, Ride, Rim, Crash, Snap, Shaker, CongaHi, CongaLo, Slap, Bongo,
                  Tamb, Cowbell, Block, TomHi, TomLo, Triangle };
struct Lane
{
    Drum drum;
    const char* pattern;
};
using Groove = std::vector<Lane>;

// The initialisers are defaults: a genre fills in kick and snare and then overrides just the
// values it wants to differ.
struct Kit
{
    KickSound kick;
    SnareSound snare;
    double clapDecay = 0.12, clapFreq = 1200;
    double hatDecay = 0.035, hatTone = 7500, openDecay = 0.22, rideDecay = 0.6;
    double rimHz = 1700, tomHz = 140;
    double room = 0.12;   // reverb send of the drum bus
    double drive = 1.2;
};

enum class Tone { EP, Pluck, Organ, Supersaw, Marimba, Bell, SquareLead, SineLead, Stab, Brass, Acid, Clav };
enum class Bass { SubSaw, Organ, Reese, Acid, Funk, Sub808, Pluck, Upright, Sine };
enum class Pad { Warm, Strings, Air, Glass, Drone, Vinyl, Sweep, OrganPad };

// One playable variation of the tune row. The kind decides how pattern characters are read: for
// Chords and Melody a note character marks only the rhythm, while for Arp it is a digit that
// selects a chord tone.
struct TuneVar
{
    enum Kind { Chords, Arp, Melody } kind;
    Tone tone;
    const char* pattern;
    int low;         // lowest note of the register (MIDI)
};
// One vocal variation. Choir follows the chord spans, Chop and Lead sing a generated melody, and
// Hook sings a short three-note stack.
struct VoxVar
{
    enum Kind { Choir, Chop, Lead, Hook } kind;
    // Null for Choir, which is rendered without parsing a pattern. The other kinds need a real
    // string, since expand() builds a std::string from the pointer.
    const char* pattern;
    int low;
    Vowel a, b;
};
// One bass variation. Pattern characters name scale steps relative to the current chord's degree;
// renderBass holds the mapping.
struct BassVar
{
    Bass bass;
    const char* pattern;
    // Passed to Harmony::note as the octave of the tonic, so a chord on a high degree starts up to
    // 11 semitones further up.
    int octave;
};

// Everything that sets one preset apart from another. The arrays of four are indexed by variation,
// and entries sharing an index in different rows have no special link to each other.
struct Genre
{
    PresetInfo info;
    int tonic;
    Scale scale;
    std::vector<ChordSpan> prog;
    double swing;         // delay of every second sixteenth, in sixteenths
    Kit kit;
    std::array<Groove, 4> drums, perc;
    std::array<BassVar, 4> bass;
    std::array<TuneVar, 4> tune;
    std::array<VoxVar, 4> vox;
    std::array<Pad, 4> pad;
    double pump;          // side-chain depth on bass, tune and pad (0 none)
    double space;         // reverb time in seconds
    double echo;          // echo send of tune and vocals
    bool dusty;           // low-passed, warmer, crackle
    bool halfTime;        // the backbeat falls on beat 3 (trap, ambient)
};

// The position of a genre in this list is its preset number and also feeds the random seeds, so
// inserting or reordering entries changes both the numbering and the generated melodies and noise.
const std::vector<Genre>& genres()
{
    // Built once on first use and not modified afterwards, so references to its entries, such as
    // the one Ctx keeps, stay valid.
    static const std::vector<Genre> g = [] {
        std::vector<Genre> v;

        // 0: deep house, 124 BPM, A minor: Am9 | Fmaj7 G
        {
            Genre x;
            x.info = { "Deep House", "house", 124, "A minor" };
            x.tonic = 9; x.scale = kAeolian;
            // Read as beat, degree, size: degree 0 as a ninth for beats 0 to 4, degree 5 as a
            // seventh for 4 to 6, and degree 6 as a seventh to the end of the loop. Degree 5 is 8
            // semitones above A, which is F.
            x.prog = { { 0, 0, 5 }, { 4, 5, 4 }, { 6, 6, 4 } };
            x.swing = 0.08;
            x.kit.kick = { 140, 46, 0.035, 0.30, 0.2, 1.8 };
            x.kit.snare = { 200, 0.06, 0.12, 1800, 9000, 0.35 };
            x.kit.hatTone = 8000; x.kit.room = 0.1;
            // Each Groove is one variation, and its lanes are mixed together. The 32-step kick
            // here runs alongside 16-step lanes, which repeat.
            x.drums = { Groove { { Drum::Kick, "x...x...x...x..." }, { Drum::Clap, "....x.......x..." },
                                 { Drum::Open, "..o...o...o...o." }, { Drum::Hat, ".g.g.g.g.g.g.g.g" } },
                        Groove { { Drum::Kick, "x...x...x...x...x...x...x...x.o." }, { Drum::Clap, "....x.......x..." },
                                 { Drum::Snare, "....g.......g..g" }, { Drum::Hat, "xgogxgogxgogxgog" }, { Drum::Open, "..o...o...o...o." } },
                        Groove { { Drum::Kick, "x...x...x...x..." }, { Drum::Rim, "...o..o....o..o." },
                                 { Drum::Hat, "..o...o...o...o." }, { Drum::Clap, "....o.......o..." } },
                        Groove { { Drum::Kick, "x.....x...x.....x.....x.x.....x." }, { Drum::Snare, "....x..g....x..g" },
                                 { Drum::Ride, "o.g.o.g.o.g.o.g." }, { Drum::Open, "..............o." } } };
            x.perc = { Groove { { Drum::Shaker, "oxgxoxgxoxgxoxgx" } },
                       Groove { { Drum::CongaHi, "..x..x.....x.x.." }, { Drum::CongaLo, "x.....x.x......." }, { Drum::Slap, "...........o...." } },
                       Groove { { Drum::Tamb, "..x...x...x...x." }, { Drum::Block, "x..x..x...x.x..." } },
                       Groove { { Drum::Bongo, "x.x..x.xx.x..x.." }, { Drum::Shaker, "..o...o...o...o." }, { Drum::Cowbell, "...........g...." } } };
            // The third pattern has a '-' after a rest, which plays nothing. Its note lengths
            // would matter little anyway, because the Pluck bass ignores the gate.
            x.bass = { BassVar { Bass::SubSaw, "..1...1...1...1.", 2 }, BassVar { Bass::Organ, "1..1..8...1..5..", 2 },
                       BassVar { Bass::Pluck, "1.-.8.1.5..1.8.5", 2 }, BassVar { Bass::SubSaw, "..11.1.1..11.1.8", 2 } };
            x.tune = { TuneVar { TuneVar::Chords, Tone::Stab, "...x..x....x..x.", 57 },
                       TuneVar { TuneVar::Chords, Tone::Organ, "x--.x-.x..x-.x-.", 55 },
                       TuneVar { TuneVar::Arp, Tone::Pluck, "0123321012343210", 57 },
                       TuneVar { TuneVar::Melody, Tone::EP, "x.-.x..x..x.x-..x.-.x..x.x-.-...", 64 } };
            x.vox = { VoxVar { VoxVar::Choir, nullptr, 57, Vowel::O, Vowel::A },
                      VoxVar { VoxVar::Chop, "..x.x..x..x..x..", 64, Vowel::A, Vowel::E },
                      VoxVar { VoxVar::Lead, "x---..x-x---x-..x-----..x-x-x---", 64, Vowel::O, Vowel::A },
                      VoxVar { VoxVar::Hook, "....x.......x-..", 62, Vowel::E, Vowel::O } };
            x.pad = { Pad::Warm, Pad::Strings, Pad::Air, Pad::Glass };
            // pump scales how far tune, bass and pad dip on each beat, and the vocals get half of
            // it. Zero switches the ducking off, as several genres below do.
            x.pump = 0.45; x.space = 1.8; x.echo = 0.18; x.dusty = false; x.halfTime = false;
            v.push_back (x);
        }
        // 1: boom bap hip-hop, 92 BPM, D dorian: Dm9 | G9
        {
            Genre x;
            x.info = { "Boom Bap", "hip-hop", 92, "D minor" };
            x.tonic = 2; x.scale = kDorian;
            x.prog = { { 0, 0, 5 }, { 4, 3, 5 } };
            x.swing = 0.16;
            x.kit.kick = { 120, 52, 0.03, 0.28, 0.35, 2.4 };
            x.kit.snare = { 180, 0.09, 0.19, 1300, 7000, 0.5 };
            x.kit.hatDecay = 0.04; x.kit.hatTone = 6500; x.kit.room = 0.16; x.kit.drive = 1.6;
            x.drums = { Groove { { Drum::Kick, "x.........x.....x.....x...x..x.." }, { Drum::Snare, "....x.......x..." },
                                 { Drum::Hat, "x.o.x.o.x.o.x.o." } },
                        Groove { { Drum::Kick, "x..x......x.....x..x....x.x....." }, { Drum::Snare, "....x..g.g..x..g" },
                                 { Drum::Hat, "xgogxgogxgogxgog" } },
                        Groove { { Drum::Kick, "x.......xx......x.......x..x...." }, { Drum::Snare, "....x.......x..." }, { Drum::Clap, "....o.......o..." },
                                 { Drum::Hat, "x.x.x.x.x.x.x.o." }, { Drum::Open, "..............o." } },
                        Groove { { Drum::Kick, "x......x..x.....x......x..x..x.." }, { Drum::Rim, "....x.......x..." },
                                 { Drum::Hat, "o.g.o.g.o.g.o.g." }, { Drum::Snare, "...............g" } } };
            x.perc = { Groove { { Drum::Tamb, "....x.......x..." }, { Drum::Shaker, "..o...o...o...o." } },
                       Groove { { Drum::Snap, "....x.......x..." }, { Drum::CongaHi, "..x.....x.x....." } },
                       Groove { { Drum::Shaker, "gogogogogogogogo" }, { Drum::Block, "x.......x..x...." } },
                       Groove { { Drum::CongaLo, "x..x......x....." }, { Drum::CongaHi, "......x.....x.x." }, { Drum::Tamb, "............x..." } } };
            // The 'a' in the second pattern is the scale step just under the chord root; '0' in
            // the third is the root an octave lower.
            x.bass = { BassVar { Bass::Upright, "1-----.1---5-.3-", 2 }, BassVar { Bass::Sine, "1..1...5..1.a...", 2 },
                       BassVar { Bass::Sub808, "1-------0-----.5", 1 }, BassVar { Bass::Upright, "1.3.5.3.1.5.7.8.", 2 } };
            x.tune = { TuneVar { TuneVar::Chords, Tone::EP, "x-----.x----x---", 55 },
                       TuneVar { TuneVar::Arp, Tone::Bell, "0.2.1.3.4.3.2.1.", 62 },
                       TuneVar { TuneVar::Melody, Tone::SineLead, "x-.x-.x.x---..x.x-.x-.x.x-----..", 67 },
                       TuneVar { TuneVar::Chords, Tone::Pluck, "x..x..x...x.....", 57 } };
            x.vox = { VoxVar { VoxVar::Choir, nullptr, 55, Vowel::U, Vowel::O },
                      VoxVar { VoxVar::Chop, "x..x..x.....x.x.", 62, Vowel::O, Vowel::A },
                      VoxVar { VoxVar::Lead, "x-x-x---..x-x---x-x-x-----..x-..", 62, Vowel::A, Vowel::O },
                      VoxVar { VoxVar::Hook, "x.......x.x.....", 57, Vowel::O, Vowel::O } };
            x.pad = { Pad::Vinyl, Pad::Strings, Pad::Warm, Pad::OrganPad };
            x.pump = 0.0; x.space = 1.4; x.echo = 0.12; x.dusty = true; x.halfTime = false;
            v.push_back (x);
        }
        // 2: liquid drum and bass, 174 BPM, F minor: Fm9 | Dbmaj7 Eb
        {
            Genre x;
            x.info = { "Liquid Drum & Bass", "drum and bass", 174, "F minor" };
            x.tonic = 5; x.scale = kAeolian;
            x.prog = { { 0, 0, 5 }, { 4, 5, 4 }, { 6, 6, 4 } };
            x.swing = 0.0;
            x.kit.kick = { 160, 50, 0.025, 0.2, 0.35, 1.6 };
            x.kit.snare = { 210, 0.06, 0.16, 1600, 10000, 0.4 };
            x.kit.hatDecay = 0.03; x.kit.hatTone = 8500; x.kit.room = 0.14;
            x.drums = { Groove { { Drum::Kick, "x.........x....." }, { Drum::Snare, "....x.......x..." }, { Drum::Hat, "x.o.x.o.x.o.x.o." } },
                        Groove { { Drum::Kick, "x.........x.....x.....x...x....." }, { Drum::Snare, "....x..g....x..g" },
                                 { Drum::Hat, "xgogxgogxgogxgog" }, { Drum::Open, "......o.......o." } },
                        Groove { { Drum::Kick, "x.x.......x....." }, { Drum::Snare, "....x.......x.g." }, { Drum::Ride, "x.o.x.o.x.o.x.o." } },
                        Groove { { Drum::Kick, "x.........x..x..x.......xx......" }, { Drum::Snare, "....x..g.g..x.......x..g.g..x.gg" },
                                 { Drum::Hat, "o.g.o.g.o.g.o.g." } } };
            x.perc = { Groove { { Drum::Shaker, "gogogogogogogogo" } },
                       Groove { { Drum::Bongo, "x..x..x...x..x.." }, { Drum::Shaker, "..o...o...o...o." } },
                       Groove { { Drum::Ride, "..o...o...o...o." }, { Drum::Tamb, "....x.......x..." } },
                       Groove { { Drum::CongaHi, "..x...x...x..x.x" }, { Drum::CongaLo, "x.....x........." }, { Drum::Triangle, "x..............." } } };
            x.bass = { BassVar { Bass::Reese, "1-------1---5-8-", 1 }, BassVar { Bass::Sine, "1-----1---1-5-a-", 1 },
                       BassVar { Bass::Reese, "1--1--1-----8-5-", 1 }, BassVar { Bass::Sub808, "1-------------.1", 1 } };
            // Digits may exceed the chord size. With low = 60, Fm9 voices as 60, 63, 65, 67, 68,
            // so digit 5 wraps to index 0 an octave up, 72. Over the four-note Dbmaj7 (60, 61, 65,
            // 68) the same digit means index 1 an octave up, 73.
            x.tune = { TuneVar { TuneVar::Chords, Tone::EP, "x-------x-------", 56 },
                       TuneVar { TuneVar::Arp, Tone::Pluck, "0213243502132435", 60 },
                       TuneVar { TuneVar::Melody, Tone::Bell, "x..x..x.x...x...x..x..x.x-------", 68 },
                       TuneVar { TuneVar::Chords, Tone::Brass, "x-------x---x---", 56 } };
            x.vox = { VoxVar { VoxVar::Choir, nullptr, 58, Vowel::A, Vowel::O },
                      VoxVar { VoxVar::Chop, "x.x...x...x.x...", 65, Vowel::E, Vowel::A },
                      VoxVar { VoxVar::Lead, "x-----x-x-------x-----x-x-x-----", 65, Vowel::O, Vowel::A },
                      VoxVar { VoxVar::Hook, "x-..............x-......x-......", 60, Vowel::A, Vowel::U } };
            x.pad = { Pad::Strings, Pad::Air, Pad::Warm, Pad::Glass };
            x.pump = 0.15; x.space = 2.4; x.echo = 0.2; x.dusty = false; x.halfTime = false;
            v.push_back (x);
        }
        // 3: ambient, 128 BPM felt in half time, E lydian: Emaj9 | F#/E
        {
            Genre x;
            x.info = { "Ambient Skies", "ambient", 128, "E major" };
            x.tonic = 4; x.scale = kLydian;
            // The second chord is F#, A#, C#, E: its seventh is the tonic, so E sounds through
            // both halves of the loop. A# comes from the raised fourth of the Lydian scale.
            x.prog = { { 0, 0, 5 }, { 4, 1, 4 } };
            x.swing = 0.0;
            x.kit.kick = { 100, 45, 0.05, 0.45, 0.05, 1.1 };
            x.kit.snare = { 230, 0.05, 0.25, 2500, 7000, 0.2 };
            x.kit.hatDecay = 0.05; x.kit.hatTone = 9000; x.kit.room = 0.35; x.kit.drive = 1.0;
            x.drums = { Groove { { Drum::Kick, "x...............x.........x....." }, { Drum::Rim, "........x......." }, { Drum::Shaker, "..g...g...g...g." } },
                        Groove { { Drum::Kick, "x.........x....." }, { Drum::Snare, "........o......." }, { Drum::Hat, "g.g.g.g.g.g.g.g." } },
                        Groove { { Drum::Kick, "x..............." }, { Drum::Ride, "o...g...o...g..." }, { Drum::Snap, "........o......." } },
                        Groove { { Drum::Kick, "x.....x.........x.........x....." }, { Drum::Clap, "........o......." }, { Drum::Hat, "..g...g...g...gg" } } };
            x.perc = { Groove { { Drum::Triangle, "x.......o......." } },
                       Groove { { Drum::Block, "x..x......x..x.." }, { Drum::Shaker, "..g...g...g...g." } },
                       Groove { { Drum::Bongo, "..x.......x...x." } },
                       Groove { { Drum::Triangle, "....o.......o..." }, { Drum::CongaLo, "x..........x...." } } };
            x.bass = { BassVar { Bass::Sine, "1---------------", 2 }, BassVar { Bass::Sine, "1-------5-------", 2 },
                       BassVar { Bass::Pluck, "1.....5.....8...", 2 }, BassVar { Bass::SubSaw, "1-------------8-", 2 } };
            x.tune = { TuneVar { TuneVar::Arp, Tone::Bell, "0.2.4.3.1.3.2.4.", 64 },
                       TuneVar { TuneVar::Arp, Tone::Marimba, "0-3-2-4-1-3-2-0-", 64 },
                       TuneVar { TuneVar::Melody, Tone::EP, "x-----x-x-------x---x-----x-----", 64 },
                       TuneVar { TuneVar::Arp, Tone::Pluck, "0..3..1..4..2..3", 69 } };
            x.vox = { VoxVar { VoxVar::Choir, nullptr, 59, Vowel::A, Vowel::O },
                      VoxVar { VoxVar::Lead, "x---------------x-------x-------", 64, Vowel::O, Vowel::U },
                      VoxVar { VoxVar::Chop, "x...x...........x.......x.......", 68, Vowel::A, Vowel::A },
                      VoxVar { VoxVar::Choir, nullptr, 64, Vowel::U, Vowel::A } };
            x.pad = { Pad::Air, Pad::Glass, Pad::Warm, Pad::Drone };
            x.pump = 0.0; x.space = 4.0; x.echo = 0.3; x.dusty = false; x.halfTime = true;
            v.push_back (x);
        }
        // 4: funk, 112 BPM, E dorian: Em9 | A9
        {
            Genre x;
            x.info = { "Funk Garage", "funk", 112, "E minor" };
            x.tonic = 4; x.scale = kDorian;
            // The raised sixth of Dorian supplies the C# that makes the second chord a dominant
            // A9; kAeolian in its place would turn it into a minor chord.
            x.prog = { { 0, 0, 5 }, { 4, 3, 5 } };
            x.swing = 0.1;
            x.kit.kick = { 130, 55, 0.025, 0.22, 0.3, 1.4 };
            x.kit.snare = { 195, 0.07, 0.14, 1400, 9000, 0.45 };
            x.kit.hatDecay = 0.028; x.kit.hatTone = 7000; x.kit.room = 0.12;
            x.drums = { Groove { { Drum::Kick, "x.....x...x..x.." }, { Drum::Snare, "....x.......x..." }, { Drum::Hat, "xgxgxgxgxgxgxgxg" } },
                        Groove { { Drum::Kick, "x..x..x...x.....x.....x...x..x.." }, { Drum::Snare, "....x..g.g..x..g" }, { Drum::Hat, "x.x.x.x.x.x.x.x." },
                                 { Drum::Open, "..............o." } },
                        Groove { { Drum::Kick, "x.x...x...x....." }, { Drum::Snare, "....x.g.....x.g." }, { Drum::Hat, "xgogxgogxgogxgog" } },
                        Groove { { Drum::Kick, "x.....x.x.....x.x.....x...x....." }, { Drum::Snare, "g...x..g.g..x..gg...x..g.g..x.xx" },
                                 { Drum::Ride, "x.o.x.o.x.o.x.o." } } };
            x.perc = { Groove { { Drum::Cowbell, "x.x.x.x.x.x.x.x." } },
                       Groove { { Drum::CongaHi, "..x..x....x..x.." }, { Drum::CongaLo, "x.....x.x......." }, { Drum::Slap, "......x.......x." } },
                       Groove { { Drum::Tamb, "xgogxgogxgogxgog" } },
                       Groove { { Drum::Block, "x..x..x...x.x..." }, { Drum::Shaker, "gogogogogogogogo" } } };
            x.bass = { BassVar { Bass::Funk, "1..8..1.a.1.5.7.", 2 }, BassVar { Bass::Funk, "1.-81.5.-.1.8.5.", 2 },
                       BassVar { Bass::Upright, "1..1.5..1..1.3.5", 2 }, BassVar { Bass::Acid, "1.1.8.1..51.8.7.", 2 } };
            x.tune = { TuneVar { TuneVar::Chords, Tone::Clav, ".x.x..x..x.x..x.", 59 },
                       TuneVar { TuneVar::Chords, Tone::Brass, "x--.....x-x.....", 59 },
                       TuneVar { TuneVar::Melody, Tone::SquareLead, "x.x.x..x.x-.x...x.x.x..x.x---...", 67 },
                       TuneVar { TuneVar::Chords, Tone::Organ, "..x-..x-..x-..x-", 57 } };
            x.vox = { VoxVar { VoxVar::Hook, "x...........x...", 64, Vowel::E, Vowel::E },
                      VoxVar { VoxVar::Chop, "..x.x.x...x.x...", 64, Vowel::O, Vowel::E },
                      VoxVar { VoxVar::Lead, "x-x-x-..x---x-..x-x-x-..x-----..", 64, Vowel::A, Vowel::E },
                      VoxVar { VoxVar::Choir, nullptr, 59, Vowel::O, Vowel::A } };
            x.pad = { Pad::OrganPad, Pad::Strings, Pad::Warm, Pad::Sweep };
            x.pump = 0.0; x.space = 1.2; x.echo = 0.1; x.dusty = false; x.halfTime = false;
            v.push_back (x);
        }
        // 5: techno, 132 BPM, G minor: Gm7 ... Ebmaj7
        {
            Genre x;
            x.info = { "Techno Warehouse", "techno", 132, "G minor" };
            x.tonic = 7; x.scale = kAeolian;
            // The spans are uneven: the first chord holds for six beats and the second covers only
            // the last two.
            x.prog = { { 0, 0, 4 }, { 6, 5, 4 } };
            x.swing = 0.0;
            x.kit.kick = { 170, 44, 0.03, 0.33, 0.25, 2.6 };
            x.kit.snare = { 220, 0.05, 0.1, 2000, 9000, 0.3 };
            x.kit.hatDecay = 0.03; x.kit.hatTone = 9000; x.kit.openDecay = 0.18; x.kit.room = 0.18; x.kit.drive = 1.5;
            x.drums = { Groove { { Drum::Kick, "x...x...x...x..." }, { Drum::Open, "..x...x...x...x." }, { Drum::Clap, "....o.......o..." } },
                        Groove { { Drum::Kick, "x...x...x...x..." }, { Drum::Hat, "xgxxxgxxxgxxxgxx" }, { Drum::Rim, "..o..o....o..o.." } },
                        Groove { { Drum::Kick, "x...x...x...x..." }, { Drum::Ride, "..x...x...x...x." }, { Drum::Clap, "....x.......x..." }, { Drum::Hat, "gggggggggggggggg" } },
                        Groove { { Drum::Kick, "x...x...x...x...x...x...x..x.x.." }, { Drum::Open, "..o...o...o...o." }, { Drum::Snare, "...............g.........g..xxxx" } } };
            x.perc = { Groove { { Drum::Rim, "...x..x...x..x.." } },
                       Groove { { Drum::TomHi, "..x.....x....x.." }, { Drum::TomLo, "......x.......x." } },
                       Groove { { Drum::Shaker, "xgogxgogxgogxgog" }, { Drum::Cowbell, "......o........." } },
                       Groove { { Drum::Block, "x..x..x..x..x..x" }, { Drum::Clap, ".............g.." } } };
            x.bass = { BassVar { Bass::Acid, "..1...1...1...1.", 1 }, BassVar { Bass::Acid, "1.18.1.81.18.1a8", 1 },
                       BassVar { Bass::SubSaw, "..1-..1-..1-..1-", 1 }, BassVar { Bass::Reese, "1-------------5-", 1 } };
            x.tune = { TuneVar { TuneVar::Chords, Tone::Stab, "x.....x.....x...", 55 },
                       TuneVar { TuneVar::Arp, Tone::Acid, "0010201030102010", 55 },
                       TuneVar { TuneVar::Chords, Tone::Organ, "...x......x..x..", 55 },
                       TuneVar { TuneVar::Melody, Tone::Pluck, "x..x..x..x..x.x.x..x..x..x..x...", 67 } };
            x.vox = { VoxVar { VoxVar::Chop, "....x.......x...", 62, Vowel::A, Vowel::A },
                      VoxVar { VoxVar::Choir, nullptr, 55, Vowel::U, Vowel::U },
                      VoxVar { VoxVar::Hook, "x-..........x-..", 55, Vowel::O, Vowel::A },
                      VoxVar { VoxVar::Lead, "x---------------x-------x-------", 62, Vowel::A, Vowel::U } };
            x.pad = { Pad::Drone, Pad::Sweep, Pad::Air, Pad::Warm };
            x.pump = 0.5; x.space = 2.2; x.echo = 0.25; x.dusty = false; x.halfTime = false;
            v.push_back (x);
        }
        // 6: trap, 140 BPM half time, C harmonic minor: Cm | Ab G
        {
            Genre x;
            x.info = { "Trap Nights", "trap", 140, "C minor" };
            x.tonic = 0; x.scale = kHarmonicMinor;
            // Degree 4 is G, B, D. The B comes from the raised seventh of the harmonic minor scale
            // and gives a major chord that leads back to C minor at the loop point.
            x.prog = { { 0, 0, 3 }, { 4, 5, 3 }, { 6, 4, 3 } };
            x.swing = 0.0;
            x.kit.kick = { 160, 48, 0.03, 0.25, 0.3, 2.0 };
            x.kit.snare = { 210, 0.06, 0.13, 1800, 11000, 0.35 };
            x.kit.clapDecay = 0.16; x.kit.clapFreq = 1400;
            x.kit.hatDecay = 0.025; x.kit.hatTone = 9000; x.kit.room = 0.1;
            x.drums = { Groove { { Drum::Kick, "x......x..x....." }, { Drum::Clap, "........x......." }, { Drum::Hat, "x.x.x.x.x.x.xrx." } },
                        Groove { { Drum::Kick, "x.......x.x.....x..x......x....." }, { Drum::Clap, "........x......." }, { Drum::Snare, "........x......g" },
                                 { Drum::Hat, "x.xrx.x.xTx.x.x.x.x.xrx.x.xTxrxT" } },
                        Groove { { Drum::Kick, "x..........x...." }, { Drum::Clap, "........x......." }, { Drum::Hat, "xxxxxxxxrxxxxxTx" }, { Drum::Open, "......o........." } },
                        Groove { { Drum::Kick, "x.....x.x.......x......x..x....." }, { Drum::Snare, "........x...............x.....xx" },
                                 { Drum::Hat, "x...x...x.x.x...x...x...xrxrxTxT" } } };
            x.perc = { Groove { { Drum::Snap, "....x.......x..." } },
                       Groove { { Drum::Rim, "...x..x.....x..." }, { Drum::Triangle, "x..............." } },
                       Groove { { Drum::Block, "..x.....x..x...." }, { Drum::Shaker, "gogogogogogogogo" } },
                       Groove { { Drum::TomLo, "x.........x....." }, { Drum::TomHi, "......x.......x." }, { Drum::Snap, "............x..." } } };
            x.bass = { BassVar { Bass::Sub808, "1-----1-..1-----", 1 }, BassVar { Bass::Sub808, "1--------1--5---", 1 },
                       BassVar { Bass::Sub808, "1-------8-----0-", 1 }, BassVar { Bass::Sub808, "1..1..1.....5-3-", 1 } };
            x.tune = { TuneVar { TuneVar::Arp, Tone::Bell, "0.1.2.1.3.2.1.0.", 67 },
                       TuneVar { TuneVar::Melody, Tone::Pluck, "x.x.x.x.x...x.x.x.x.x.x.x-------", 67 },
                       TuneVar { TuneVar::Chords, Tone::Brass, "x-------x---x---", 55 },
                       TuneVar { TuneVar::Arp, Tone::Marimba, "0.2.1.2.0.2.1.3.", 62 } };
            x.vox = { VoxVar { VoxVar::Choir, nullptr, 55, Vowel::O, Vowel::O },
                      VoxVar { VoxVar::Chop, "x..x..x.....x...", 60, Vowel::A, Vowel::E },
                      VoxVar { VoxVar::Hook, "........x-......", 60, Vowel::E, Vowel::A },
                      VoxVar { VoxVar::Lead, "x-x-x-------x---x-x-x---x-------", 63, Vowel::A, Vowel::O } };
            x.pad = { Pad::Strings, Pad::Drone, Pad::Air, Pad::Glass };
            x.pump = 0.0; x.space = 2.0; x.echo = 0.15; x.dusty = false; x.halfTime = true;
            v.push_back (x);
        }
        // 7: lo-fi, 86 BPM, F major: Gm7 C9 | Fmaj7 Dm7
        {
            Genre x;
            x.info = { "Lo-Fi Study", "lo-fi", 86, "F major" };
            x.tonic = 5; x.scale = kMajor;
            // This progression starts on degree 1, not on the tonic, so the first span cannot
            // stand for the home chord. The one-shots build their tonic chords explicitly for that
            // reason.
            x.prog = { { 0, 1, 4 }, { 2, 4, 5 }, { 4, 0, 4 }, { 6, 5, 4 } };
            x.swing = 0.18;
            x.kit.kick = { 110, 50, 0.03, 0.26, 0.2, 1.8 };
            x.kit.snare = { 190, 0.08, 0.16, 1200, 6000, 0.5 };
            x.kit.hatDecay = 0.035; x.kit.hatTone = 6000; x.kit.room = 0.2; x.kit.drive = 1.5;
            x.drums = { Groove { { Drum::Kick, "x.........x.....x......x..x....." }, { Drum::Snare, "....x.......x..." }, { Drum::Hat, "x.o.x.o.x.o.x.o." } },
                        Groove { { Drum::Kick, "x..x......x.....x..x.....xx....." }, { Drum::Rim, "....x.......x..." }, { Drum::Hat, "xgogxgogxgogxgog" } },
                        Groove { { Drum::Kick, "x.......x.x....." }, { Drum::Snare, "....x..g....x..g" }, { Drum::Ride, "o.go.go.o.go.go." } },
                        Groove { { Drum::Kick, "x......x..x.....x.........x..x.." }, { Drum::Snare, "....x.......x..." }, { Drum::Snap, "....o.......o..." },
                                 { Drum::Hat, "o.g.o.g.o.g.o.oo" } } };
            x.perc = { Groove { { Drum::Shaker, "gogogogogogogogo" } },
                       Groove { { Drum::Tamb, "....x.......x..." }, { Drum::Block, "..x.......x....." } },
                       Groove { { Drum::CongaHi, "..x...x...x...x." }, { Drum::CongaLo, "x.......x......." } },
                       Groove { { Drum::Snap, "....x.......x..." }, { Drum::Triangle, "x..............." } } };
            x.bass = { BassVar { Bass::Upright, "1---..5-1---..5-", 2 }, BassVar { Bass::Sine, "1-----.31-----.3", 2 },
                       BassVar { Bass::Upright, "1.5.8.5.1.5.3.a.", 2 }, BassVar { Bass::Sub808, "1-------1-------", 1 } };
            x.tune = { TuneVar { TuneVar::Chords, Tone::EP, "x----.x-x----.x-", 57 },
                       TuneVar { TuneVar::Arp, Tone::Pluck, "0.1.2.3.3.2.1.0.", 60 },
                       TuneVar { TuneVar::Melody, Tone::Bell, "x.x.-.x.x---x...x.x.-.x.x-------", 69 },
                       TuneVar { TuneVar::Chords, Tone::Marimba, "x..x..x.x..x..x.", 60 } };
            x.vox = { VoxVar { VoxVar::Choir, nullptr, 57, Vowel::U, Vowel::O },
                      VoxVar { VoxVar::Chop, "x.....x...x.....", 64, Vowel::O, Vowel::A },
                      VoxVar { VoxVar::Lead, "x-x-x---x-----..x-x-x---x-----..", 64, Vowel::A, Vowel::U },
                      VoxVar { VoxVar::Hook, "....x-......x-..", 60, Vowel::O, Vowel::U } };
            x.pad = { Pad::Vinyl, Pad::Warm, Pad::Strings, Pad::Glass };
            x.pump = 0.0; x.space = 1.6; x.echo = 0.12; x.dusty = true; x.halfTime = false;
            v.push_back (x);
        }
        return v;
    }();
    return g;
}
} // namespace

namespace
{
// ---- rendering -------------------------------------------------------------------------------
struct Ctx
{
    // Held by reference, so the genre must outlive the Ctx; entries of genres() do.
    const Genre& g;
    Harmony h;
    size_t n;        // loop length in frames
    double step;     // frames per sixteenth
    double beatSec;

    // Gathers what the renderers share for one preset. The harmony is copied out of the genre, and
    // all later timing derives from the frame count and the tempo.
    Ctx (const Genre& genre, size_t frames) : g (genre), n (frames)
    {
        h.tonic = genre.tonic;
        h.scale = genre.scale;
        h.prog = genre.prog;
        beatSec = 60.0 / genre.info.bpm;
        // Derived from the rounded frame count instead of the tempo, so the steps of the loop
        // divide the buffer exactly and the grid cannot drift against its end.
        step = double (frames) / (4.0 * 4.0 * kBars);
    }
    // Frame of a (fractional) sixteenth, with swing on the off-beat sixteenths.
    long at (double s) const
    {
        // Swing depends on the whole sixteenth a position falls in, so a roll shifts as one unit.
        // With swing 0.16, step 9.5 is placed at 9.66 and step 10 stays at 10.
        int whole = int (std::floor (s));
        double swing = (whole % 2 == 1) ? g.swing : 0.0;
        return long (std::lround ((s + swing) * step));
    }
    // Converts a length, not a position, so swing plays no part. At 128 BPM one sixteenth is about
    // 0.117 seconds.
    double sec (double sixteenths) const { return sixteenths * beatSec / 4.0; }
    const ChordSpan& chordAtStep (int s) const { return h.at (s / 4.0); }
    // End of the chord span that starts at `c`, in beats.
    double spanEnd (const ChordSpan& c) const
    {
        // Relies on ascending order: the first span that starts later marks the end. For spans at
        // 0, 4 and 6 the first ends at 4, and the last falls through to the loop length.
        for (auto& s : h.prog)
            if (s.beat > c.beat + 1e-9) return s.beat;
        return 4.0 * kBars;
    }
};

// Synthesises one hit and writes its fixed stereo position to pan, which the caller must apply
// itself. The tuned drums take their pitch from the key and not from the current chord, so they
// stay the same through the progression.
Mono drumSound (Drum d, const Ctx& c, double vel, Rng& rng, double& pan)
{
    const Kit& k = c.g.kit;
    switch (d)
    {
        case Drum::Kick: pan = 0.0; return kick (k.kick, vel, rng);
        case Drum::Snare: pan = 0.04; return snare (k.snare, vel, rng);
        case Drum::Clap: pan = -0.06; return clap (k.clapDecay, k.clapFreq, vel, rng);
        // Accents also ring longer: the decay factor is 1.2 at velocity 1.0 and about 0.94 at
        // 0.36, so ghost notes are shorter as well as quieter.
        case Drum::Hat: pan = 0.28; return hat (k.hatDecay * (0.8 + 0.4 * vel), k.hatTone, vel * 0.7, rng);
        case Drum::Open: pan = 0.32; return hat (k.openDecay, k.hatTone * 0.85, vel * 0.6, rng);
        case Drum::Ride: pan = -0.3; return cymbal (k.rideDecay, vel * 0.5, rng);
        case Drum::Rim: pan = -0.18; return rim (k.rimHz, 0.025, vel, rng);
        case Drum::Crash: pan = -0.2; return cymbal (1.4, vel * 0.6, rng);
        case Drum::Snap: pan = 0.22; return snap (vel, rng);
        case Drum::Shaker: pan = 0.38; return shaker (0.06 + 0.03 * vel, vel * 0.8, rng);
        // Halving the frequency lowers the fifth of octave 4 by an octave. Slap uses the same
        // pitch and pan as this drum, so the two sound like strokes on one instrument.
        case Drum::CongaHi: pan = -0.38; return conga (midiHz (c.h.note (4, 4)) * 0.5, 0.18, false, vel, rng);
        case Drum::CongaLo: pan = -0.22; return conga (midiHz (c.h.note (0, 3)), 0.22, false, vel, rng);
        case Drum::Slap: pan = -0.38; return conga (midiHz (c.h.note (4, 4)) * 0.5, 0.12, true, vel, rng);
        case Drum::Bongo: pan = 0.42; return conga (midiHz (c.h.note (0, 4)), 0.09, false, vel * 0.9, rng);
        case Drum::Tamb: pan = 0.3; return tambourine (vel * 0.8, rng);
        case Drum::Cowbell: pan = 0.18; return cowbell (midiHz (c.h.note (4, 5)), vel);
        case Drum::Block: pan = -0.42; return woodblock (midiHz (c.h.note (0, 5)), vel);
        case Drum::TomHi: pan = -0.25; return tom (midiHz (c.h.note (4, 2)), 0.2, vel, rng);
        case Drum::TomLo: pan = 0.25; return tom (midiHz (c.h.note (0, 2)), 0.26, vel, rng);
        case Drum::Triangle: pan = 0.4; return triangle (midiHz (c.h.note (0, 7)), 0.7, vel * 0.6);
    }
    return {};
}

// Renders a drum or percussion loop: hits are summed, then the whole bus is saturated, then reverb
// is added. Saturating first keeps the reverb tail out of the distortion.
Stereo renderGroove (const Ctx& c, const Groove& groove, Rng& rng, double drive, double room)
{
    Stereo out (c.n);
    for (const Lane& lane : groove)
        for (const Hit& hit : parseHits (lane.pattern))
        {
            // Velocity varies slightly from hit to hit, and each hit is synthesised afresh, so
            // repeats are not identical copies. The draw comes before the sound's own draws;
            // swapping them changes the whole loop.
            double vel = hit.vel * (0.94 + 0.06 * rng.bip());
            double pan = 0.0;
            Mono m = drumSound (lane.drum, c, vel, rng, pan);
            out.addPanned (m, c.at (hit.step), 1.0, pan);
        }
    if (drive > 1.0)
    {
        // Samples are scaled to a peak of 1, clipped and scaled back, so a sample at the old peak
        // p comes out as p again. The lower limit prevents a division by zero when the groove is
        // silent.
        double p = std::max (out.peak(), 1e-6);
        for (size_t i = 0; i < out.size(); ++i)
        {
            out.l[i] = float (softClip (out.l[i] / p * drive) / softClip (drive) * p);
            out.r[i] = float (softClip (out.r[i] / p * drive) / softClip (drive) * p);
        }
    }
    if (room > 0.0)
    {
        // The reverb needs an untouched copy as input, since it adds its output to out.
        Stereo send = out;
        addReverb (out, send, 0.7, 0.6, 6000, room);
    }
    return out;
}

// Plays one note with the chosen instrument. Pluck, Marimba and Bell are not given the gate and
// ring for their own length, so held steps in a pattern only space such notes out. The velocity
// factors balance the instruments against each other.
StereoNote toneNote (Tone t, double hz, double gate, double vel, Rng& rng)
{
    // Puts the same signal in both channels; the caller's channel gains then place the note.
    auto mono = [] (Mono m) { StereoNote s { m, m }; return s; };
    switch (t)
    {
        case Tone::EP: return electricPiano (hz, gate, vel, 0.55);
        case Tone::Pluck: return mono (pluck (hz, 0.9, 0.55, vel, rng));
        case Tone::Organ: { const double bars[5] = { 0.0, 1.0, 0.7, 0.45, 0.3 }; return organ (hz, gate, vel * 0.8, bars, 0.25); }
        case Tone::Marimba: return mono (marimba (hz, vel, 0.5, rng));
        case Tone::Bell: return mono (bell (hz, vel, 1.1));
        case Tone::Supersaw:
        {
            SynthPatch p; p.voices = 7; p.detune = 0.3; p.cutoff = 2800; p.envOct = 1.0; p.amp = { 0.005, 0.4, 0.7, 0.25 }; p.width = 1.0;
            return synth (p, hz, gate, vel * 0.8, rng);
        }
        case Tone::SquareLead:
        {
            SynthPatch p; p.saw = 0.2; p.square = 1.0; p.pw = 0.35; p.cutoff = 2200; p.res = 1.0; p.envOct = 1.0; p.vibrato = 0.2; p.glide = -1.0;
            p.amp = { 0.005, 0.3, 0.75, 0.12 };
            return synth (p, hz, gate, vel * 0.7, rng);
        }
        case Tone::SineLead:
        {
            SynthPatch p; p.saw = 0.05; p.sine = 1.0; p.noise = 0.03; p.cutoff = 3000; p.envOct = 0.0; p.vibrato = 0.25; p.vibRate = 5.0;
            p.amp = { 0.04, 0.3, 0.8, 0.15 };
            return synth (p, hz, gate, vel * 0.8, rng);
        }
        case Tone::Stab:
        {
            SynthPatch p; p.saw = 1.0; p.square = 0.4; p.voices = 3; p.detune = 0.16; p.cutoff = 700; p.res = 1.2; p.envOct = 3.0; p.envDecay = 0.1;
            p.amp = { 0.002, 0.22, 0.0, 0.12 }; p.width = 0.8;
            return synth (p, hz, gate, vel, rng);
        }
        case Tone::Brass:
        {
            SynthPatch p; p.saw = 1.0; p.voices = 3; p.detune = 0.1; p.cutoff = 650; p.res = 0.7; p.envOct = 2.2; p.envDecay = 0.3;
            p.amp = { 0.05, 0.4, 0.75, 0.2 }; p.vibrato = 0.06;
            return synth (p, hz, gate, vel * 0.8, rng);
        }
        case Tone::Acid:
        {
            SynthPatch p; p.saw = 1.0; p.cutoff = 380; p.res = 5.0; p.envOct = 3.0; p.envDecay = 0.12; p.drive = 1.5;
            p.amp = { 0.002, 0.18, 0.5, 0.05 }; p.width = 0.0;
            return synth (p, hz, gate, vel, rng);
        }
        case Tone::Clav:
        {
            SynthPatch p; p.saw = 0.3; p.square = 1.0; p.pw = 0.22; p.cutoff = 1400; p.res = 1.4; p.envOct = 2.5; p.envDecay = 0.06;
            p.amp = { 0.001, 0.1, 0.0, 0.05 }; p.width = 0.2;
            return synth (p, hz, gate, vel, rng);
        }
    }
    // Reached only for a value outside the enum, and then yields an empty note.
    return {};
}

// Plays one bass note. glideFrom is an offset in semitones from which the pitch slides in; Sub808
// is the one instrument that uses it.
StereoNote bassNote (Bass b, double hz, double gate, double vel, double glideFrom, Rng& rng)
{
    auto mono = [] (Mono m) { StereoNote s { m, m }; return s; };
    SynthPatch p;
    // Both channels stay the same by default to keep the low end centred. Reese overrides this
    // with a little width for its two detuned voices.
    p.width = 0.0;
    switch (b)
    {
        case Bass::SubSaw:
            p.saw = 0.55; p.sine = 0.8; p.cutoff = 320; p.res = 0.9; p.envOct = 1.4; p.envDecay = 0.09; p.keyTrack = 0.3;
            p.amp = { 0.003, 0.3, 0.7, 0.05 };
            return synth (p, hz, gate, vel, rng);
        case Bass::Organ: { const double bars[5] = { 0.7, 1.0, 0.3, 0.1, 0.0 }; return organ (hz, gate, vel, bars, 0.35); }
        case Bass::Reese:
            p.saw = 1.0; p.voices = 2; p.detune = 0.28; p.sine = 0.8; p.cutoff = 420; p.res = 1.1; p.envOct = 0.6; p.lfoCut = 0.7; p.lfoRate = 0.35;
            p.amp = { 0.01, 0.5, 0.9, 0.06 }; p.drive = 1.0; p.width = 0.3;
            return synth (p, hz, gate, vel, rng);
        case Bass::Acid:
            p.saw = 1.0; p.cutoff = 260; p.res = 6.0; p.envOct = 3.2; p.envDecay = 0.11; p.drive = 2.0;
            p.amp = { 0.002, 0.16, 0.6, 0.04 };
            return synth (p, hz, gate, vel, rng);
        case Bass::Funk:
            p.saw = 0.6; p.square = 0.6; p.sine = 0.5; p.cutoff = 420; p.res = 1.6; p.envOct = 2.6; p.envDecay = 0.07; p.drive = 0.8;
            p.amp = { 0.002, 0.22, 0.45, 0.05 };
            return synth (p, hz, gate, vel, rng);
        case Bass::Sub808: return mono (bass808 (hz, gate, glideFrom, vel, 0.9));
        case Bass::Pluck:
        {
            Mono m = pluck (hz, 0.7, 0.35, vel, rng);
            Osc o;
            // Adds a sine at the note's pitch that decays with a 0.25 second time constant, giving
            // the pluck a firmer fundamental.
            for (size_t i = 0; i < m.size(); ++i) m[i] += float (o.sine (hz) * std::exp (-double (i) / kRate / 0.25) * vel * 0.6);
            // The sine may still be sounding where the pluck's buffer stops, so the end needs a
            // fade, and it has to come after the mixing.
            fadeEdges (m, 4, 128);
            return mono (m);
        }
        case Bass::Upright:
        {
            Mono m = pluck (hz, 1.1, 0.18, vel, rng);
            Osc o;
            // The note is held 0.08 seconds past its gate, but not past the buffer the pluck
            // produced.
            double len = std::min (gate + 0.08, double (m.size()) / kRate);
            for (size_t i = 0; i < m.size(); ++i)
            {
                double t = double (i) / kRate;
                // Full level up to len, then an exponential fall from that same level, so there is
                // no jump. With the 0.04 second constant about 5 percent is left after 0.12
                // seconds.
                double env = t < len ? 1.0 : std::exp (-(t - len) / 0.04);
                m[i] = float ((m[i] * 0.8 + o.sine (hz) * std::exp (-t / 0.5) * vel * 0.7) * env);
            }
            fadeEdges (m, 4, 128);
            return mono (m);
        }
        case Bass::Sine:
            p.saw = 0.1; p.sine = 1.0; p.cutoff = 900; p.envOct = 0.5; p.amp = { 0.005, 0.4, 0.8, 0.07 }; p.drive = 0.5;
            return synth (p, hz, gate, vel, rng);
    }
    return {};
}

// Melody over a rhythm: chord tones on strong steps, steps of the scale between, no big leaps,
// ending near where it began so that the loop joins smoothly.
std::vector<int> makeMelody (const Ctx& c, const std::vector<NoteEvent>& ev, int low, Rng& rng)
{
    // The range spans 15 semitones, more than an octave, so it holds notes of any of the scales
    // and cands.front() below is valid.
    std::vector<int> cands;
    for (int m = low; m <= low + 14; ++m)
        if (c.h.inScale (m)) cands.push_back (m);
    std::vector<int> out;
    // MIDI notes are not negative, so -1 can mark that there is no previous note.
    int prev = -1;
    for (size_t i = 0; i < ev.size(); ++i)
    {
        const ChordSpan& ch = c.chordAtStep (ev[i].step);
        // Strong means on a beat or held for at least a beat. A long note that starts off the beat
        // is included because a clash would be heard for its whole length.
        bool strong = ev[i].step % 4 == 0 || ev[i].len >= 4;
        double best = 1e9;
        int pick = cands.front();
        for (int m : cands)
        {
            // Each candidate starts with a random cost and the lowest total wins, so the rules
            // below steer the choice without fixing it. A number is drawn for every candidate, so
            // changing the range also changes all later draws.
            double s = rng.uni() * 2.5;
            bool tone = c.h.isChordTone (ch, m);
            // A note outside the chord costs 7 in total on a strong step but just 1 elsewhere,
            // where it can serve as a passing note.
            if (strong && !tone) s += 6.0;
            if (!tone) s += 1.0;
            if (prev >= 0)
            {
                int d = std::abs (m - prev);
                // Steps of one or two semitones are free, three to five cost 1, and a repeated
                // note costs 2. Wider leaps rise steeply: 7 semitones cost 4 + 2.1 = 6.1.
                s += d == 0 ? 2.0 : (d <= 2 ? 0.0 : (d <= 5 ? 1.0 : 4.0 + d * 0.3));
            }
            else
                s += std::abs (m - (low + 5)) * 0.3;
            // The last note pays half a point per semitone from the first, which counters a large
            // jump when the loop repeats. A single-note melody skips this, as out is still empty.
            if (i + 1 == ev.size() && !out.empty()) s += std::abs (m - out.front()) * 0.5;
            if (s < best) { best = s; pick = m; }
        }
        out.push_back (pick);
        prev = pick;
    }
    return out;
}

// Lowers the level after each beat, imitating a side-chain from a kick. It follows the beat grid
// and not the groove, so the dips are there whatever kick pattern plays.
void duck (Stereo& s, const Ctx& c, double depth)
{
    if (depth <= 0.0) return;
    // Kept fractional so that the dips stay aligned to the end of the loop; a rounded beat length
    // would drift.
    const double beatFrames = double (c.n) / (4.0 * kBars);
    applyGainCurve (s, [&] (size_t i) {
        // Time since the last beat. The dip is deepest about 13 ms in, where a depth of 0.45
        // leaves a gain of roughly 0.63; by the end of a beat at 124 BPM the gain is back to about
        // 0.998.
        double t = std::fmod (double (i), beatFrames) / kRate;
        // Dips within 4 ms of the beat and recovers over the beat; both ends of the curve meet
        // at unity, so neither the beats nor the wrap click.
        return 1.0 - depth * (1.0 - std::exp (-t / 0.004)) * std::exp (-t / 0.09);
    });
}

// Dulls and gently saturates a loop for the dusty genres. Each channel has its own filter because
// the filters carry state from sample to sample.
void dust (Stereo& s, double cutoff)
{
    Svf fl, fr;
    fl.set (cutoff, 0.6); fr.set (cutoff, 0.6);
    processCyclic (s, [&] (float a, float b, float& x, float& y) {
        fl.tick (a); fr.tick (b);
        x = float (softClip (fl.lp * 1.3) / 1.3);
        y = float (softClip (fr.lp * 1.3) / 1.3);
    });
}

Stereo renderTune (const Ctx& c, const TuneVar& v, Rng& rng)
{
    Stereo out (c.n);
    auto ev = parseNotes (v.pattern);
    // Filled for Melody only, with one pitch per event in the same order, so mel[i] belongs to
    // ev[i].
    std::vector<int> mel;
    if (v.kind == TuneVar::Melody) mel = makeMelody (c, ev, v.low, rng);
    for (size_t i = 0; i < ev.size(); ++i)
    {
        const ChordSpan& ch = c.chordAtStep (ev[i].step);
        // Stops a little before the written end, so neighbouring notes remain separate.
        double gate = c.sec (ev[i].len) * 0.92;
        long start = c.at (ev[i].step);
        double vel = 0.85 + 0.1 * rng.bip();
        std::vector<int> notes;
        if (v.kind == TuneVar::Chords) notes = c.h.voicing (ch, v.low);
        else if (v.kind == TuneVar::Arp)
        {
            auto tones = c.h.voicing (ch, v.low);
            // Arp patterns must contain digits besides '.' and '-', because the character is
            // turned into an index without a check. Over G7 with low = 57 (59, 62, 65, 67), digit
            // 4 gives index 0 plus an octave, 71.
            size_t k = size_t (ev[i].c - '0');
            int m = tones[k % tones.size()] + 12 * int (k / tones.size());
            notes = { m };
        }
        else notes = { mel[i] };
        // Dividing by the square root keeps the loudness of a chord close to that of a single
        // note: four notes play at 0.5 each.
        double each = 1.0 / std::sqrt (double (notes.size()));
        for (size_t k = 0; k < notes.size(); ++k)
        {
            StereoNote s = toneNote (v.tone, midiHz (notes[k]), gate, vel, rng);
            // Runs from -0.25 for the lowest note to +0.25 for the highest, so low notes lean left
            // and high notes right, while the two channel gains of a note keep the same sum. A
            // single note stays centred, which also avoids dividing by zero.
            double spread = notes.size() > 1 ? (double (k) / (notes.size() - 1) - 0.5) * 0.5 : 0.0;
            out.add (s.l, start, each * (1.0 - spread), 0.0);
            out.add (s.r, start, 0.0, each * (1.0 + spread));
        }
    }
    // Taken before any effect. Echo and reverb both read this dry copy, so the echoes are not fed
    // into the reverb.
    Stereo send = out;
    // Three quarters of a beat is three sixteenths, so the repeats fall between the beats; at 128
    // BPM that is about 0.35 seconds.
    if (c.g.echo > 0.0) addEcho (out, send, c.beatSec * 0.75, 0.35, c.g.echo);
    addReverb (out, send, c.g.space, 1.0, 5000, 0.22);
    return out;
}

// Renders the bass row, following the chord root on each event. It adds no echo or reverb, so the
// low end stays dry.
Stereo renderBass (const Ctx& c, const BassVar& v, Rng& rng)
{
    Stereo out (c.n);
    auto ev = parseNotes (v.pattern);
    int prev = -1;
    int prevEnd = -1;
    for (auto& e : ev)
    {
        const ChordSpan& ch = c.chordAtStep (e.step);
        // The digits '1' to '8' are scale steps above the chord root, so '5' is 4 degrees up and
        // '8' a full octave. '0' is an octave below, 'a' one degree below, and anything else plays
        // the root.
        int d = 0;
        if (e.c >= '1' && e.c <= '8') d = e.c - '1';
        else if (e.c == '0') d = -7;
        else if (e.c == 'a') d = -1;
        int m = c.h.note (ch.degree + d, v.octave);
        // In A minor at octave 2 the root of the G chord is 55 and drops to 43, below the A at 45.
        if (m > 52) m -= 12;   // keep the bass below the tune
        // Slides only when the previous note ends exactly where this one starts, so a rest breaks
        // the slide. In C minor "1--5" moves from 24 to 31 and gives -7, meaning the pitch starts
        // seven semitones low. The clamp limits wide jumps, and the first note of the loop does
        // not slide.
        double glide = (prev >= 0 && prevEnd == e.step) ? std::clamp (double (prev - m), -7.0, 7.0) : 0.0;
        // Single steps are cut to 70 percent for a detached feel, while held notes fill nearly
        // their full length.
        double gate = c.sec (e.len) * (e.len > 1 ? 0.96 : 0.7);
        double vel = (e.step % 4 == 0 ? 1.0 : 0.85) * (0.95 + 0.05 * rng.bip());
        StereoNote s = bassNote (v.bass, midiHz (m), gate, vel, glide, rng);
        out.add (s.l, c.at (e.step), 1.0, 0.0);
        out.add (s.r, c.at (e.step), 0.0, 1.0);
        prev = m;
        prevEnd = e.step + e.len;
    }
    return out;
}

Stereo renderVox (const Ctx& c, const VoxVar& v, Rng& rng)
{
    Stereo out (c.n);
    // One patch is reused for all notes. A setting that depends on the note, like the consonant of
    // Lead, has to be assigned for each note or it would carry over.
    VoicePatch p;
    if (v.kind == VoxVar::Choir)
    {
        p.vibrato = 0.18; p.attack = 0.25; p.release = 0.4; p.breath = 0.08; p.width = 0.5;
        // The choir sings one sustained chord per span and ignores the pattern.
        for (auto& ch : c.h.prog)
        {
            double len = (c.spanEnd (ch) - ch.beat) * c.beatSec;
            auto tones = c.h.voicing (ch, v.low);
            // Keeps the lowest three tones of the register, since the stereo placement below is
            // laid out for three positions.
            if (tones.size() > 3) tones.erase (tones.begin() + 3, tones.end());
            for (size_t k = 0; k < tones.size(); ++k)
                for (int dbl = 0; dbl < 2; ++dbl)
                {
                    // Each tone is sung twice, 0.07 semitones above and below pitch and panned
                    // slightly apart, which makes the pair sound like a group.
                    double hz = midiHz (tones[k] + (dbl ? 0.07 : -0.07));
                    StereoNote s = sing (hz, len * 0.97, v.a, v.b, 0.45, p, rng);
                    double pan = (double (k) - 1.0) * 0.35 + (dbl ? 0.2 : -0.2);
                    // Maps pan from -1..1 to an angle from 0 to a quarter circle. Cosine and sine
                    // of it give equal-power panning: the centre gets 0.707 on each side.
                    double a = (pan + 1.0) * 0.25 * kPi;
                    long start = long (std::lround (ch.beat * 4.0 * c.step));
                    out.add (s.l, start, std::cos (a), 0.0);
                    out.add (s.r, start, 0.0, std::sin (a));
                }
        }
    }
    else
    {
        auto ev = parseNotes (v.pattern);
        // Computed for Hook as well, which then replaces the notes. Skipping it there would change
        // the random sequence the following voices draw from.
        std::vector<int> mel = makeMelody (c, ev, v.low, rng);
        for (size_t i = 0; i < ev.size(); ++i)
        {
            const ChordSpan& ch = c.chordAtStep (ev[i].step);
            double gate = c.sec (ev[i].len);
            // Successive notes swap the two vowels, so each one starts on the vowel the previous
            // one ended on.
            Vowel a = (i % 2 == 0) ? v.a : v.b;
            Vowel b = (i % 2 == 0) ? v.b : v.a;
            std::vector<int> notes = { mel[i] };
            if (v.kind == VoxVar::Chop) { p.attack = 0.012; p.release = 0.06; p.consonant = 'd'; p.vibrato = 0.1; gate *= 0.75; }
            // Just the longer notes begin with a breathy consonant; short ones are sung without,
            // so quick runs stay connected. This depends on the event, so it is set again each
            // time.
            if (v.kind == VoxVar::Lead) { p.attack = 0.05; p.release = 0.2; p.consonant = (ev[i].len >= 4) ? 'h' : 0; p.vibrato = 0.4; }
            if (v.kind == VoxVar::Hook)
            {
                p.attack = 0.01; p.release = 0.12; p.consonant = 'h'; p.vibrato = 0.05; p.formantShift = 1.08;
                // The hook stacks the two lowest chord tones and the lowest one an octave up, in
                // place of the melody. Its gate is capped so that it stays a short shout even when
                // the pattern holds it.
                auto tones = c.h.voicing (ch, v.low);
                notes = { tones.front(), tones[std::min<size_t> (1, tones.size() - 1)], tones.front() + 12 };
                gate = std::min (gate, 0.35);
                a = v.a; b = v.b;
            }
            long start = c.at (ev[i].step);
            for (size_t k = 0; k < notes.size(); ++k)
            {
                StereoNote s = sing (midiHz (notes[k]), gate, a, b, 0.8 / std::sqrt (double (notes.size())), p, rng);
                // With three notes the positions are -0.4, 0 and 0.4. The factor 1.41 below
                // offsets the 0.707 of the centre, so a single voice plays at about full level.
                double pan = notes.size() > 1 ? (double (k) - 1.0) * 0.4 : 0.0;
                double ang = (pan + 1.0) * 0.25 * kPi;
                out.add (s.l, start, std::cos (ang) * 1.41, 0.0);
                out.add (s.r, start, 0.0, std::sin (ang) * 1.41);
            }
        }
    }
    Stereo send = out;
    // The lead echoes after three sixteenths, the other kinds after two, and the vocals get more
    // echo than the tune.
    if (c.g.echo > 0.0) addEcho (out, send, c.beatSec * (v.kind == VoxVar::Lead ? 0.75 : 0.5), 0.4, c.g.echo * 1.3);
    addReverb (out, send, c.g.space * 1.2, 1.1, 6000, 0.3);
    return out;
}

// Renders the sustained background row. Most kinds play each chord for its full span through
// chordLoop; Drone is the exception and holds one stack of notes for the whole loop.
Stereo renderPad (const Ctx& c, Pad kind, Rng& rng)
{
    Stereo out (c.n);
    const double loopSec = double (c.n) / kRate;
    // Calls the given function once per chord with its start in frames and its length in seconds.
    // Each span is walked once, so consecutive chords fill the loop without gaps.
    auto chordLoop = [&] (auto&& playChord) {
        for (auto& ch : c.h.prog)
        {
            double len = (c.spanEnd (ch) - ch.beat) * c.beatSec;
            playChord (ch, long (std::lround (ch.beat * 4.0 * c.step)), len);
        }
    };
    switch (kind)
    {
        case Pad::Warm:
        case Pad::Sweep:
        {
            SynthPatch p; p.saw = 1.0; p.voices = 4; p.detune = 0.18; p.cutoff = kind == Pad::Sweep ? 700 : 1000; p.res = kind == Pad::Sweep ? 2.0 : 0.7;
            p.envOct = 0.3; p.envDecay = 0.8; p.amp = { 0.35, 1.0, 0.9, 0.5 }; p.width = 1.0;
            // The sweep rate is tied to the loop length instead of being fixed, so the filter
            // movement scales with the tempo.
            p.lfoCut = kind == Pad::Sweep ? 1.4 : 0.35; p.lfoRate = kind == Pad::Sweep ? 2.0 / loopSec : 0.4;
            chordLoop ([&] (const ChordSpan& ch, long start, double len) {
                auto tones = c.h.voicing (ch, 53);
                for (int m : tones)
                {
                    StereoNote s = synth (p, midiHz (m), len, 0.5, rng);
                    out.addStereo (s.l, s.r, start, 0.6);
                }
            });
            break;
        }
        case Pad::Strings:
        {
            SynthPatch p; p.saw = 1.0; p.voices = 5; p.detune = 0.14; p.cutoff = 2600; p.res = 0.5; p.envOct = 0.0;
            p.amp = { 0.3, 1.0, 0.95, 0.45 }; p.vibrato = 0.07; p.vibRate = 5.2; p.vibDelay = 0.1; p.width = 1.0;
            chordLoop ([&] (const ChordSpan& ch, long start, double len) {
                auto tones = c.h.voicing (ch, 60);
                // The root is added after voicing has removed repeats, so it may sit below the
                // chord (57 for Am) or double a tone already in it (65 for F).
                tones.push_back (c.h.note (ch.degree, 3));
                for (int m : tones)
                {
                    StereoNote s = synth (p, midiHz (m), len, 0.45, rng);
                    out.addStereo (s.l, s.r, start, 0.5);
                }
            });
            break;
        }
        case Pad::Air:
        {
            // Noise sung through narrow resonators at the chord tones: a breathy, wind-like choir.
            chordLoop ([&] (const ChordSpan& ch, long start, double len) {
                auto tones = c.h.voicing (ch, 60);
                // The extra 1.2 seconds leave room for the release; with its 0.25 second constant
                // the level is under 1 percent by then.
                const size_t total = size_t (frames (len + 1.2));
                Mono l (total), r (total);
                // Two resonators per chord tone, one at pitch and one an octave up, stored side by
                // side at k * 2 and k * 2 + 1.
                std::vector<Svf> fl (tones.size() * 2), fr (tones.size() * 2);
                for (size_t k = 0; k < tones.size(); ++k)
                    for (int o = 0; o < 2; ++o)
                    {
                        double hz = midiHz (tones[k] + 12 * o);
                        fl[k * 2 + size_t (o)].set (hz, 60.0);
                        // The right side is tuned about 3.5 cents higher and is fed its own noise
                        // below, so the channels differ and the pad sounds wide.
                        fr[k * 2 + size_t (o)].set (hz * 1.002, 60.0);
                    }
                for (size_t i = 0; i < total; ++i)
                {
                    double t = double (i) / kRate;
                    // A half-second linear rise multiplied by a release that begins when the chord
                    // ends.
                    double env = std::min (1.0, t / 0.5) * (t > len ? std::exp (-(t - len) / 0.25) : 1.0);
                    double nl = rng.bip(), nr = rng.bip();
                    double yl = 0.0, yr = 0.0;
                    for (size_t k = 0; k < fl.size(); ++k)
                    {
                        fl[k].tick (nl); fr[k].tick (nr);
                        yl += fl[k].bp; yr += fr[k].bp;
                    }
                    l[i] = float (yl * env * 0.5);
                    r[i] = float (yr * env * 0.5);
                }
                fadeEdges (l, 8, 512); fadeEdges (r, 8, 512);
                out.addStereo (l, r, start, 1.0);
            });
            break;
        }
        case Pad::Glass:
            chordLoop ([&] (const ChordSpan& ch, long start, double len) {
                auto tones = c.h.voicing (ch, 72);
                // One strike every two beats, so a four-beat chord gets two and a two-beat chord
                // one. The minimum makes sure that a very short span still sounds.
                int hits = std::max (1, int (std::lround (len / (c.beatSec * 2.0))));
                for (int h = 0; h < hits; ++h)
                    for (size_t k = 0; k < tones.size(); ++k)
                    {
                        Mono m = bell (midiHz (tones[k]), 0.35, 2.0);
                        double pan = (double (k) / std::max<size_t> (1, tones.size() - 1) - 0.5) * 1.2;
                        // Each tone starts 60 ms after the one below it, so the chord is strummed
                        // upwards. Times are computed in seconds here, so swing has no effect on
                        // them.
                        long at = start + long (std::lround ((h * 2.0 * c.beatSec + k * 0.06) * kRate));
                        out.addPanned (m, at, 0.5, pan);
                    }
            });
            break;
        case Pad::Drone:
        {
            SynthPatch p; p.saw = 0.6; p.sine = 0.6; p.voices = 3; p.detune = 0.1; p.cutoff = 500; p.res = 1.2; p.envOct = 0.0;
            // One modulation cycle per loop, which ends where it began when the loop repeats.
            p.lfoCut = 1.0; p.lfoRate = 1.0 / loopSec; p.amp = { 0.6, 1.0, 1.0, 0.6 }; p.width = 1.0;
            // Tonic, fifth and upper tonic hold under all the chords, so they come from the key
            // and not from the progression.
            const int notes[3] = { c.h.note (0, 2), c.h.note (4, 2), c.h.note (0, 3) };
            for (int m : notes)
            {
                StereoNote s = synth (p, midiHz (m), loopSec, 0.5, rng);
                out.addStereo (s.l, s.r, 0, 0.7);
            }
            break;
        }
        case Pad::Vinyl:
        {
            // Two separate renderings, one for each side, so the crackle is spread out instead of
            // sitting in the centre.
            Mono crackle = vinylCrackle (loopSec, 9.0, rng);
            Mono crackleR = vinylCrackle (loopSec, 9.0, rng);
            out.addStereo (crackle, crackleR, 0, 1.0);
            chordLoop ([&] (const ChordSpan& ch, long start, double len) {
                for (int m : c.h.voicing (ch, 55))
                {
                    StereoNote s = electricPiano (midiHz (m), len, 0.35, 0.2);
                    out.addStereo (s.l, s.r, start, 0.5);
                }
            });
            break;
        }
        case Pad::OrganPad:
        {
            const double bars[5] = { 0.0, 1.0, 0.6, 0.0, 0.25 };
            chordLoop ([&] (const ChordSpan& ch, long start, double len) {
                for (int m : c.h.voicing (ch, 55))
                {
                    StereoNote s = organ (midiHz (m), len, 0.45, bars, 0.0);
                    out.addStereo (s.l, s.r, start, 0.6);
                }
            });
            break;
        }
    }
    Stereo send = out;
    // Pads get the longest and wettest reverb of the rows: a space of 4.0 becomes 6 seconds.
    addReverb (out, send, c.g.space * 1.5, 1.3, 4500, 0.45);
    return out;
}

// A gentle high-pass at 15 Hz, run round the loop: pulse waves and asymmetric envelopes leave a
// DC offset that would waste headroom and thump when a loop starts or stops.
void removeDc (Stereo& s)
{
    OnePole l, r;
    l.set (15.0); r.set (15.0);
    processCyclic (s, [&] (float a, float b, float& x, float& y) { x = float (l.hp (a)); y = float (r.hp (b)); });
}

// Brings a loop to its row's loudness, never letting its peak reach -1.5 dBFS.
void level (Stereo& s, double rmsDb, double peakDb = -1.5)
{
    double rms = s.rms(), pk = s.peak();
    // A silent loop is left as it is, since both divisions below would be by zero.
    if (rms <= 0.0 || pk <= 0.0) return;
    // The smaller gain wins. A loop at -30 dB RMS with a -10 dB peak needs 10.5 dB to reach -19.5,
    // but its peak allows only 8.5, so it ends at -21.5 dB.
    double g = std::min (dbToGain (rmsDb) / rms, dbToGain (peakDb) / pk);
    s.scale (g);
}

// Chosen so that all six rows together peak near -1.5 dBFS: the full mix does not clip.
constexpr double kRowRms[kRows] = { -19.5, -25.0, -25.5, -22.0, -27.0, -26.5 };

// ---- one-shots -------------------------------------------------------------------------------
Stereo oneShot (const Ctx& c, int k, Rng& rng)
{
    const Genre& g = c.g;
    // One-shots are placed in a buffer of their own size plus a small margin and pass false as the
    // last argument, where the loop renderers use the default.
    auto fromMono = [] (const Mono& m, double pan = 0.0) {
        Stereo s (m.size() + 64);
        s.addPanned (m, 0, 1.0, pan, false);
        return s;
    };
    auto fromNote = [] (const StereoNote& n) {
        Stereo s (std::max (n.l.size(), n.r.size()) + 64);
        s.addStereo (n.l, n.r, 0, 1.0, false);
        return s;
    };
    // Lengthens the sound by one and a half times the reverb time, so the tail has room, then
    // mixes the reverb in at the given level. The lengthening must come first, as the tail is
    // produced by feeding the silence after the sound.
    auto withVerb = [&] (Stereo s, double wet, double secs) {
        Stereo padded (s.size() + size_t (frames (secs * 1.5)));
        padded.mix (s, 1.0);
        Reverb rv (secs, 1.0, 5000);
        Stereo w (padded.size());
        for (size_t i = 0; i < padded.size(); ++i) rv.tick (padded.l[i], padded.r[i], w.l[i], w.r[i]);
        padded.mix (w, wet);
        return padded;
    };
    // The tonic at octave 3, between 48 and 57 for the genres here. The pitched shots are placed
    // relative to it.
    const int root = g.tonic + 48;
    Stereo s;
    switch (k)
    {
        case 0: s = fromMono (kick (g.kit.kick, 1.0, rng)); break;
        case 1: s = withVerb (fromMono (snare (g.kit.snare, 1.0, rng)), 0.15, 0.8); break;
        case 2: s = withVerb (fromMono (clap (g.kit.clapDecay, g.kit.clapFreq, 1.0, rng)), 0.2, 0.9); break;
        case 3: s = fromMono (hat (g.kit.openDecay * 1.5, g.kit.hatTone * 0.85, 0.8, rng), 0.2); break;
        case 4: s = fromMono (cymbal (0.9, 0.8, rng), -0.1); break;
        case 5:
        {
            // drumSound needs somewhere to write its position. The value is not passed on, so this
            // shot sits in the centre.
            double pan = 0.0;
            // Compares against the style strings in genres(). Renaming a style there would quietly
            // fall through to the conga.
            Drum d = (g.info.style == "funk" || g.info.style == "house") ? Drum::Cowbell
                   : (g.info.style == "trap" || g.info.style == "lo-fi") ? Drum::Snap : Drum::CongaHi;
            s = withVerb (fromMono (drumSound (d, c, 1.0, rng, pan)), 0.2, 0.8);
            break;
        }
        case 6:
        {
            BassVar bv = g.bass[0];
            // The 808 slides in from five semitones above, a positive offset having the same
            // meaning here as in renderBass.
            s = fromNote (bassNote (bv.bass, midiHz (root - 12 + (root - 12 < 28 ? 12 : 0)), 0.5, 1.0, bv.bass == Bass::Sub808 ? 5.0 : 0.0, rng));
            break;
        }
        case 7:
        {
            ChordSpan tonic { 0, 0, 4 };
            Stereo acc (size_t (frames (2.5)));
            // Takes over the tune row's first sound if that plays chords, so the shot matches the
            // loop; otherwise a stab is used.
            Tone t = g.tune[0].kind == TuneVar::Chords ? g.tune[0].tone : Tone::Stab;
            for (int m : c.h.voicing (tonic, 57))
            {
                StereoNote n = toneNote (t, midiHz (m), 0.35, 0.9, rng);
                acc.addStereo (n.l, n.r, 0, 0.6, false);
            }
            s = withVerb (acc, 0.3, 1.5);
            break;
        }
        case 8:
        {
            VoicePatch p; p.attack = 0.01; p.release = 0.15; p.consonant = 'h'; p.vibrato = 0.1; p.formantShift = 1.1;
            Stereo acc (size_t (frames (1.0)));
            // Tonic, fifth and octave without a third, so the shout fits major and minor keys
            // alike.
            for (int m : { root + 12, root + 19, root + 24 })
            {
                StereoNote n = sing (midiHz (m), 0.3, Vowel::E, Vowel::E, 0.6, p, rng);
                acc.addStereo (n.l, n.r, 0, 0.8, false);
            }
            s = withVerb (acc, 0.3, 1.2);
            break;
        }
        case 9:
        {
            // Riser: noise through a rising band-pass and a tone that climbs to the key note.
            const double len = std::min (4.0, 8.0 * c.beatSec);
            // Runs slightly past len so the fade-out has room. The length is eight beats up to 4
            // seconds: about 3.87 at 124 BPM, but capped at 4 for tempos below 120.
            Stereo acc (size_t (frames (len + 0.05)));
            Svf bl, br; Osc o;
            for (size_t i = 0; i < acc.size(); ++i)
            {
                double t = double (i) / kRate, x = std::min (1.0, t / len);
                // The filters sweep exponentially from 300 to 12000 Hz, the right one a little
                // higher for width. Updating every 16 samples saves the cost of recomputing them
                // per sample.
                if ((i & 15) == 0) { bl.set (300 * std::pow (40.0, x), 2.0); br.set (310 * std::pow (40.0, x), 2.0); }
                bl.tick (rng.bip()); br.tick (rng.bip());
                // Climbs two octaves and slows near the top: halfway through it is already 18 of
                // the 24 semitones up.
                double tone = o.saw (midiHz (root + 24 - 24 * (1.0 - x) * (1.0 - x))) * 0.15;
                // The square keeps the start quiet, at a quarter of full level by the middle. From
                // 20 ms before len the second factor falls from 1 to 0 at the end of the buffer.
                double env = x * x * (t > len - 0.02 ? (len + 0.05 - t) / 0.07 : 1.0);
                acc.l[i] = float ((bl.bp + tone) * env);
                acc.r[i] = float ((br.bp + tone) * env);
            }
            s = withVerb (acc, 0.25, 1.5);
            break;
        }
        case 10:
        {
            // Impact: a deep boom on the key note with a falling noise tail.
            Stereo acc (size_t (frames (2.5)));
            Osc o; Svf nf;
            for (size_t i = 0; i < acc.size(); ++i)
            {
                double t = double (i) / kRate;
                // The pitch starts at 2.5 times the note and settles within a fraction of a
                // second, which gives the boom its punch.
                double f = midiHz (root - 12) * (1.0 + 1.5 * std::exp (-t / 0.06));
                if ((i & 15) == 0) nf.set (4000 * std::exp (-t / 0.5) + 80, 0.8);
                nf.tick (rng.bip());
                double v = softClip (o.sine (f) * std::exp (-t / 0.7) * 1.6) + nf.lp * std::exp (-t / 0.35) * 0.5;
                // A 2 ms ramp at the start prevents a click.
                acc.l[i] = float (v * std::min (1.0, t / 0.002));
                acc.r[i] = acc.l[i];
            }
            s = withVerb (acc, 0.3, 2.0);
            break;
        }
        default:
        {
            // Reverse swell into the tonic chord.
            ChordSpan tonic { 0, 0, 3 };
            Stereo acc (size_t (frames (2.2)));
            for (int m : c.h.voicing (tonic, 60))
            {
                Mono b = bell (midiHz (m), 0.6, 0.7);
                Mono rev (b.rbegin(), b.rend());
                // Each reversed bell is aligned by its end, 50 ms before the buffer stops, so the
                // notes swell to the same moment whatever their lengths. The sizes are cast to
                // signed so the subtraction cannot wrap round.
                acc.addPanned (rev, long (acc.size()) - long (rev.size()) - frames (0.05), 0.7, 0.0, false);
            }
            s = withVerb (acc, 0.35, 1.2);
            break;
        }
    }
    // Trim the tail where it has fallen 48 dB below the peak, and at most to the shot's longest
    // useful length (a pad retriggers long before a crash has died away); fade the end.
    static const double maxSeconds[kShots] = { 1.2, 1.0, 1.0, 1.2, 3.0, 0.8, 1.0, 1.6, 1.2, 5.0, 2.5, 2.4 };
    // maxSeconds has one entry per shot, in the same order as the cases above.
    size_t last = std::min (s.size(), size_t (frames (maxSeconds[k])));
    // Measured on the whole sound before trimming. Both channels must be below it for a frame to
    // be dropped, and the loop keeps at least 1000 frames of any longer sound.
    const float quiet = float (s.peak() * dbToGain (-48.0));
    while (last > 1000 && std::fabs (s.l[last - 1]) < quiet && std::fabs (s.r[last - 1]) < quiet) --last;
    s.l.resize (last); s.r.resize (last);
    // The limit may cut through a sound that is still audible, so the new end is faded and the
    // start is left untouched to keep the attack.
    fadeEdges (s.l, 0, 4096); fadeEdges (s.r, 0, 4096);
    // Comes after trimming so that a long quiet tail does not lower the measured RMS and push the
    // shot too loud.
    level (s, -14.0, -1.5);
    return s;
}
} // namespace

// An index outside the table throws std::out_of_range. A negative one does too, because it
// converts to a very large size_t.
PresetInfo presetInfo (int preset) { return genres().at (size_t (preset)).info; }

// The loop length in whole frames, and the basis of all step timing in Ctx. At 128 BPM two bars
// last 3.75 seconds.
size_t loopFrames (int preset)
{
    return size_t (std::lround (kBars * 4.0 * 60.0 / presetInfo (preset).bpm * kRate));
}

// Builds all loops and one-shots of a preset. It keeps no state between calls, and seeds derive
// from the preset number, so rendering a preset again repeats the same choices.
RenderedPreset renderPreset (int preset)
{
    const Genre& g = genres().at (size_t (preset));
    Ctx c (g, loopFrames (preset));
    RenderedPreset out;
    for (int row = 0; row < kRows; ++row)
        for (int v = 0; v < kVariations; ++v)
        {
            // Each loop has its own seed, so changing one variation leaves the others alone.
            // Preset 2, row 3, variation 1 gets 2032; the one-shots start 500 above the preset's
            // base, clear of the loop seeds.
            Rng rng (uint64_t (preset * 1000 + row * 10 + v + 1));
            Stereo s;
            switch (row)
            {
                case 0: s = renderGroove (c, g.drums[size_t (v)], rng, g.kit.drive, g.kit.room); break;
                case 1: s = renderTune (c, g.tune[size_t (v)], rng); break;
                case 2: s = renderVox (c, g.vox[size_t (v)], rng); break;
                case 3: s = renderBass (c, g.bass[size_t (v)], rng); break;
                // Percussion skips the saturation that the drums get and has half as much reverb
                // again.
                case 4: s = renderGroove (c, g.perc[size_t (v)], rng, 1.0, g.kit.room * 1.5); break;
                default: s = renderPad (c, g.pad[size_t (v)], rng); break;
            }
            // Drums and percussion are not ducked, so they stand out while tune, bass and pad make
            // room on the beat.
            if (row == 1 || row == 3 || row == 5) duck (s, c, g.pump);
            if (row == 2) duck (s, c, g.pump * 0.5);
            // Drums and percussion keep more treble than the other rows, so hats and shakers can
            // still be heard.
            if (g.dusty) dust (s, row == 0 || row == 4 ? 9000.0 : 5200.0);
            removeDc (s);
            // Last, because ducking, filtering and DC removal all change the RMS and peak that it
            // measures.
            level (s, kRowRms[row]);
            // Loops are stored row by row with four slots each, so row 2, variation 3 is at index
            // 11.
            out.loops[size_t (row * 4 + v)] = std::move (s);
        }
    for (int k = 0; k < kShots; ++k)
    {
        Rng rng (uint64_t (preset * 1000 + 500 + k));
        out.shots[size_t (k)] = oneShot (c, k, rng);
    }
    return out;
}
} // namespace content
