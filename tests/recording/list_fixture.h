#pragma once
// A small main screen for the list tests: a UI root, the recordings panel "SpisokPanel" (a
// scroll view) with its grid "gridRecs", the demo grid "gridDemos", rows from the real row
// template with plain-colour art, and the audio engine rendering offline after every frame.
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "recording/rec_element_scr.h"
#include "recording/rec_panel_scr.h"
#include "recording/row_template.h"
#include "recording/slots.h"
#include "recording/wav.h"
#include "test_support.h"

#include <cmath>
#include <thread>

namespace rectest
{
namespace ui = engine::ui;
using engine::audio::AudioSystem;

// A WAV file of `seconds` of a quiet sine, written with the recorder's own file writer.
inline void writeWav (const std::filesystem::path& path, double seconds, int rate = 48000)
{
    recording::wav::File f;
    std::string error;
    f.create (path, static_cast<std::uint32_t> (rate), error);
    // Rounded rather than truncated, so a length such as 0.2 s gives exactly 9600 frames, or 38400
    // bytes at four bytes per stereo frame.
    const auto frames = static_cast<std::size_t> (std::llround (seconds * rate));
    std::vector<std::uint8_t> bytes (frames * 4);
    for (std::size_t i = 0; i < frames; ++i)
    {
        // The sine advances 0.05 radians per sample, about 382 Hz at 48 kHz. Going through
        // uint16_t keeps the bit pattern of negative samples for the byte split: -2 becomes
        // 0xfffe.
        const auto v = static_cast<std::uint16_t> (static_cast<std::int16_t> (3000 * std::sin (0.05 * static_cast<double> (i))));
        // Low byte first, as WAV requires, and the same sample for left and right.
        bytes[4 * i] = bytes[4 * i + 2] = static_cast<std::uint8_t> (v & 0xff);
        bytes[4 * i + 1] = bytes[4 * i + 3] = static_cast<std::uint8_t> (v >> 8);
    }
    f.append (bytes.data(), bytes.size());
    f.close();
}

struct ListWorld
{
    testsupport::LogCapture log;        // the lines this world's test logged
    ScratchDir dir;
    std::unique_ptr<engine::Engine> eng;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* spisok = nullptr;
    engine::SceneObject* gridRecs = nullptr;
    engine::SceneObject* gridDemos = nullptr;
    engine::SceneObject* archorer = nullptr;
    recording::RecPanel_Scr* panel = nullptr;
    recording::RowArt art;

    ListWorld()
    {
        // Started before the engine exists, in offline mode: audio time advances only through
        // renderFor(). The rate matches the default of writeWav().
        AudioSystem::instance().startOffline (48000, 256);
        eng = std::make_unique<engine::Engine> (config (dataDir(), { dir.path / "sd" }));
        ui::setScreenSize (*eng, 1920, 1080);
        root = &eng->createObject ("UI Root");
        root->addComponent<ui::UiRoot>();
        // Parent of both the scroll view and the demo grid. Its widget is also the one the lists
        // are given as their anchor for the width.
        archorer = &root->createChild ("RecPanel");
        archorer->addComponent<ui::Widget>().setSize (1250, 800);
        spisok = &archorer->createChild ("SpisokPanel");
        auto& p = spisok->addComponent<ui::Panel>();
        p.setSize (1250, 700);
        spisok->addComponent<ui::ScrollView>();
        gridRecs = &spisok->createChild ("gridRecs");
        gridRecs->addComponent<ui::Widget>().setSize (10, 10);
        auto& g = gridRecs->addComponent<ui::Grid>();
        g.cellHeight = 120;
        g.pivot = { 0.5f, 0.5f };
        gridDemos = &archorer->createChild ("gridDemos");
        gridDemos->addComponent<ui::Widget>().setSize (10, 10);
        gridDemos->addComponent<ui::Grid>().cellHeight = 120;

        auto solid = [] (const char* name, engine::Colour c) { return ui::Texture::solid (name, 8, 8, c); };
        art.back = solid ("back", { 0.2f, 0.2f, 0.2f, 1 });
        art.play = solid ("play", { 0, 1, 0, 1 });
        art.stop = solid ("stop", { 1, 0, 0, 1 });
        art.remove = solid ("delete", { 1, 1, 1, 1 });
        art.sliderBack = solid ("slider back", { 0.1f, 0.1f, 0.1f, 1 });
        art.sliderTrack = solid ("slider track", { 1, 0.5f, 0, 1 });
        art.sliderThumb = solid ("slider thumb", { 1, 1, 1, 1 });
        art.scrollView = spisok;

        panel = &spisok->addComponent<recording::RecPanel_Scr>();
        panel->grid = gridRecs;
        panel->archorer = archorer;
        // Captures this and reads art when a row is built, so later changes to art affect new
        // rows. It also means the world must stay at the same address.
        panel->Prefab_element = [this] (engine::Engine& e) -> engine::SceneObject& { return recording::buildRecordRow (e, art); };
        // Comes last, so the panel's first tick finds its grid, anchor and row factory already
        // set.
        frame();
    }
    ~ListWorld()
    {
        // The engine goes first, so that its audio sources are gone before the audio system they
        // play through shuts down.
        eng.reset();
        AudioSystem::instance().shutdown();
    }

    std::filesystem::path dataDir() const { return dir.path / "data"; }
    engine::Settings& settings() { return eng->settings(); }

    void frame()
    {
        eng->tick (1.0 / 60.0);
        AudioSystem::instance().renderFor (1.0 / 60.0);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Frames until the condition holds (loads finish on a worker thread); false after a long cap.
    template <class F>
    bool frameUntil (F condition, int cap = 3000)
    {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // sleep gives worker threads real time: the default cap waits at least 3 s by the clock
        // while 50 s of engine time pass.
        for (int i = 0; i < cap && ! condition(); ++i)
        {
            frame();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return condition();
    }

    // Stores slots 0..n-1 with files in the data folder, named rec0.wav, rec1.wav …, slot i
    // lasting `seconds` + i / 10 s.
    // The name the recorder would give recording i (i < 60), and how the list shows it.
    static std::string recName (int i) { return recShown (i) + ".wav"; }
    static std::string recShown (int i)
    {
        return "TRAXELO_2_05-17-21_03-04-" + std::string (i < 10 ? "0" : "") + std::to_string (i);
    }

    void storeRecordings (int n, double seconds = 0.2)
    {
        std::filesystem::create_directories (dataDir());
        for (int i = 0; i < n; ++i)
        {
            const std::string name = recName (i);
            writeWav (dataDir() / name, seconds + i / 10.0);
            settings().setString (recording::slots::nameKey (i), name);
            settings().setString (recording::slots::pathKey (i), (dataDir() / name).string());
        }
    }

    // The rows under gridRecs that are not being destroyed, in child order.
    std::vector<engine::SceneObject*> rows (engine::SceneObject* grid = nullptr) const
    {
        std::vector<engine::SceneObject*> out;
        // Destroyed objects can remain among the children for a while, so counting children
        // directly could include rows that a rebuild has already dropped.
        for (auto* k : (grid != nullptr ? grid : gridRecs)->children())
            if (! k->isDestroyed())
                out.push_back (k);
        return out;
    }
    static recording::RecElement_Scr& element (engine::SceneObject* row) { return *row->getComponent<recording::RecElement_Scr>(); }
    static std::string shownName (engine::SceneObject* row) { return row->find ("Label")->getComponent<ui::Label>()->text(); }
    static std::string buttonTexture (engine::SceneObject* row)
    {
        // Returns the name given to the texture in art, such as "play" or "stop", and an empty
        // string when the button has none.
        auto t = row->find ("BtnPlay")->getComponent<ui::TextureWidget>()->texture();
        return t != nullptr ? t->name() : "";
    }
};
} // namespace rectest
