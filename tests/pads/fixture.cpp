/*
 * Builds a playable pad screen for the tests, runs it frame by frame and records the audio it
 * renders. The constructor restarts the shared audio system offline, hooks a tap onto the listener
 * and loads a screen whose content comes from build(). A test then sends presses to objects by
 * name and calls frame(), which ticks the engine, renders the same stretch of time and logs where
 * that audio lies in the recording. The audio system is one instance for the process, so one
 * Instrument has to be gone before the next is made.
 */
#include "fixture.h"

#include "pads/calls_out.h"

#include <map>
#include <stdexcept>

namespace padtest
{
namespace
{
ui::Label& addLabel (engine::SceneObject& o, const std::string& text)
{
    auto& l = o.addComponent<ui::Label>();
    l.setText (text);
    return l;
}
} // namespace

Instrument::Instrument (Options o) : opts (std::move (o))
{
    padOn = ui::Texture::solid ("pad on", 2, 2, { 1, 0.5f, 0, 1 });
    padOff = ui::Texture::solid ("pad off", 2, 2, { 0.2f, 0.2f, 0.2f, 1 });
    shotOn = ui::Texture::solid ("shot on", 2, 2, { 0, 1, 0, 1 });
    shotOff = ui::Texture::solid ("shot off", 2, 2, { 0, 0.2f, 0, 1 });
    syncOn = ui::Texture::solid ("sync on", 2, 2, { 0, 0, 1, 1 });
    syncOff = ui::Texture::solid ("sync off", 2, 2, { 0, 0, 0.2f, 1 });

    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    eng = std::make_unique<engine::Engine> (cfg);

    auto& sys = audio::AudioSystem::instance();
    // The output rate and block size differ between tests, so whatever was running is stopped
    // before the offline start.
    sys.shutdown();
    sys.startOffline (opts.outputRate, opts.block);
    sys.mixer().setLimiter (true);
    // Room for 40 seconds of stereo, 3,528,000 floats at 44100 Hz, so that the recording seldom
    // has to be moved as it grows.
    out.reserve ((std::size_t) opts.outputRate * 2 * 40);
    // Subscribed before the screen loads, so the recording starts with the first rendered block.
    // Only stereo blocks are kept, because heardFrames() takes two floats per frame.
    tap = sys.listener().subscribe ([this] (std::span<const float> block, int channels) {
        if (channels == 2)
            out.insert (out.end(), block.begin(), block.end());
    });
    analytics = std::make_unique<testsupport::AnalyticsCapture> ([this] (const std::string& n) { clicks.push_back (n); });

    eng->registerScreen ("Main", 1, [this] (engine::Screen& s) { build (s); });
    eng->loadScreen (1);
}

// The analytics and tap callbacks both hold this, so they are detached while the members they
// write to still exist. The engine goes before the audio system is shut down.
Instrument::~Instrument()
{
    analytics.reset();
    auto& sys = audio::AudioSystem::instance();
    sys.listener().unsubscribe (tap);
    eng.reset();
    sys.shutdown();
}

void Instrument::build (engine::Screen& s)
{
    std::vector<engine::SceneObject*> rows, shots;
    // Knobs may be created before the pads they point to. Linking them is therefore put off until
    // both exist, whichever order the options ask for.
    std::vector<std::function<void()>> knobsLater;
    std::map<std::string, engine::SceneObject*> padObjects;

    auto makeKnobs = [&] {
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 4; ++l)
            {
                auto& k = s.createObject ("K_" + padName (r, l), pads::tag::knobs);
                auto& sprite = k.addComponent<ui::Sprite>();
                sprite.setSprite ("knob");
                k.createChild ("hand").addComponent<ui::Sprite>().setSprite ("knob hand");
                auto& knob = k.addComponent<pads::FillAmounter>();
                knob.knobtype = 0;
                // The lambda refers to padObjects, a local of build(), so it has to run before
                // build() returns. The loop indices are copied because they change.
                knobsLater.push_back ([&knob, &padObjects, r, l] { knob.loops = padObjects[padName (r, l)]; });
            }
    };
    if (opts.knobsBeforeLoader)
        makeKnobs();

    auto& root = s.createObject (pads::name::uiRoot);
    root.addComponent<pads::LoadingScript>();

    auto& presetButton = s.createObject (pads::name::presetButton);
    presetButton.addComponent<ui::TextureWidget>();
    addLabel (presetButton.createChild (pads::name::presetLabel), "");
    auto& word = s.createObject ("PresetWord");
    addLabel (word, "Preset");
    std::array<engine::SceneObject*, 8> names {};
    for (int k = 0; k < 8; ++k)
    {
        names[(std::size_t) k] = &s.createObject ("PresetName" + std::to_string (k));
        addLabel (*names[(std::size_t) k], "Name " + std::to_string (k));
    }

    for (int r = 0; r < 6; ++r)
    {
        auto& row = s.createObject (std::string (1, (char) ('A' + r)), pads::tag::rows);
        for (int l = 0; l < 4; ++l)
        {
            auto& p = row.createChild (padName (r, l));
            padObjects[p.name()] = &p;
            p.addComponent<ui::TextureWidget>();
            auto& b = p.addComponent<pads::ScrButton>();
            b.OnTexture = padOn;
            b.OffTexture = padOff;
            p.createChild ("progress").setActive (false);
        }
        auto& player = row.addComponent<pads::Player>();
        player.preset = &presetButton;
        rows.push_back (&row);
    }
    for (int k = 0; k < 12; ++k)
    {
        auto& shot = s.createObject ("S" + std::to_string (k + 1), pads::tag::oneShots);
        shot.addComponent<ui::TextureWidget>();
        auto& fx = shot.addComponent<pads::fxB>();
        fx.OnTexture = shotOn;
        fx.OffTexture = shotOff;
        shot.createChild ("progress").setActive (false);
        shots.push_back (&shot);
    }
    for (const char* top : { "L1", "M1" })
    {
        auto& t = s.createObject (top, pads::tag::topPads);
        pads::addVoice (t).setLoop (true);
    }

    auto& sync = s.createObject ("SyncButton");
    sync.addComponent<ui::TextureWidget>();
    auto& tex = sync.addComponent<shell::Texturer>();
    tex.on = syncOn;
    tex.off = syncOff;
    sync.addComponent<pads::TriggerScript>().preset = &presetButton;

    if (! opts.knobsBeforeLoader)
        makeKnobs();
    for (auto& f : knobsLater)
        f();

    // The bank comes last because it takes pointers to the rows, one-shots and labels made above.
    auto& bank = presetButton.addComponent<pads::PresetScr>();
    bank.Preset = opts.openingPreset;
    bank.Obj_loops = rows;
    bank.Obj_shots = shots;
    bank.Obj_l = &word;
    bank.Obj_labels = names;
    for (int p = 0; p < 8; ++p)
    {
        auto& loops = bank.loopsOf (p);
        // Loops lie row by row, four to a row: pad C2 has r = 2 and l = 1, so index 9. In preset 3
        // its noise seed is 1000 + 300 + 20 + 1 = 1321.
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 4; ++l)
                loops[(std::size_t) (r * 4 + l)] = noiseClip (loopSeed (p, r, l), opts.loopFrames,
                                                              std::to_string (p) + "/" + padName (r, l));
        auto& shotTable = bank.shotsOf (p);
        for (int k = 0; k < 12; ++k)
            shotTable[(std::size_t) k] = constantClip (0.05f, opts.shotFrames, std::to_string (p) + "/S" + std::to_string (k + 1));
    }
    // Runs after the generated clips are in place, so a test can replace just the entries it cares
    // about.
    if (opts.editTables)
        opts.editTables (bank);
}

engine::SceneObject& Instrument::obj (const std::string& name) const
{
    auto* o = eng->findIncludingInactive (name);
    // A misspelt name stops the test with that name instead of a null dereference in the accessors
    // below.
    if (o == nullptr)
        throw std::runtime_error ("no object " + name);
    return *o;
}

// These accessors dereference the component they find, so the named object must carry it.
pads::PresetScr& Instrument::bank() const { return *obj (pads::name::presetButton).getComponent<pads::PresetScr>(); }
pads::Player& Instrument::row (char letter) const { return *obj (std::string (1, letter)).getComponent<pads::Player>(); }
audio::Voice& Instrument::voice (const std::string& name) const { return *pads::voiceOf (obj (name)); }
pads::ScrButton& Instrument::pad (const std::string& name) const { return *obj (name).getComponent<pads::ScrButton>(); }
pads::FillAmounter& Instrument::knob (const std::string& padName) const { return *obj ("K_" + padName).getComponent<pads::FillAmounter>(); }

void Instrument::down (const std::string& name)
{
    for (auto& c : obj (name).components())
        c->onPress (true);
}

void Instrument::up (const std::string& name)
{
    for (auto& c : obj (name).components())
        c->onPress (false);
}

void Instrument::frame()
{
    auto& sys = audio::AudioSystem::instance();
    // The tick precedes the render, so a press made before this call can already be heard in this
    // frame's span.
    eng->tick (padtest::frame);
    const auto before = heardFrames();
    sys.renderFor (padtest::frame);
    Span s;
    s.first = before;
    // Measured from the recording rather than computed: a frame at 44100 Hz is 735 samples long,
    // which is no multiple of the default block of 256.
    s.count = heardFrames() - before;
    s.clockAtEnd = sys.clock().frames();
    // Seconds to output frames, rounded to the nearest: a cycle of 0.5 s is 24000 frames at 48000
    // Hz.
    s.loopLength = (std::int64_t) std::llround (sys.clock().loopLength() * opts.outputRate);
    // One span per call, so spans()[25] belongs to the 26th frame. fixedSteps() adds none and
    // leaves this numbering alone.
    spanList.push_back (s);
}

void Instrument::fixedSteps (int n)
{
    // A frame exactly one fixed step long runs one fixed step.
    for (int i = 0; i < n; ++i)
        eng->tick (eng->fixedDeltaTime());
}

std::string Instrument::labelText (engine::SceneObject& o)
{
    auto* l = o.getComponent<ui::Label>();
    // An object without a label reads as empty text, the same as a label that is blank.
    return l != nullptr ? l->text() : std::string {};
}
} // namespace padtest
