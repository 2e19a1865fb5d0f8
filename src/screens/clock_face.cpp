/*
 * Shows the loop position, the recording state and the preset's tempo on the main screen.
 * attachClockFace looks the objects up once and hands their pointers to the component; update then
 * reads them and sets the widgets. A pointer left null switches off just the part that needs it.
 * tempoOf is asked only when the preset changes.
 */
#include "screens/clock_face.h"

#include "pads/player.h"
#include "pads/preset_scr.h"
#include "recording/audio_listener_recorder.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>

namespace screens
{
namespace ui = engine::ui;

int ClockFace::tempoOf (int preset)
{
    if (auto it = tempos.find (preset); it != tempos.end())
        return it->second;
    int bpm = 0;
    std::ifstream in (engine().app().assetsDir / "presets" / std::to_string (preset) / "preset.json");
    if (in)
    {
        // Parsing without exceptions turns broken JSON into a discarded value, which fails
        // is_object and leaves the tempo at 0.
        const auto j = nlohmann::json::parse (in, nullptr, false);
        if (j.is_object() && j.contains ("tempo") && j["tempo"].is_number())
        {
            const double t = j["tempo"].get<double>();
            // The bounds also turn away NaN and keep the rounding within int: 119.6 becomes 120.
            if (t > 0.0 && t < 1000.0)
                bpm = static_cast<int> (std::lround (t));
        }
    }
    // A 0 is remembered as well, so a missing or broken file is not opened again; edits to a file
    // already read go unnoticed.
    tempos[preset] = bpm;
    return bpm;
}

void ClockFace::update()
{
    if (hand != nullptr && bank != nullptr)
    {
        bool playing = false;
        for (auto* r : rows)
            playing = playing || r->isPlaying;
        float angle = 0.0f;
        if (playing && bank->T > 0.0f)
        {
            // fmod keeps the sign of its first operand, hence the correction. With T = 8, a tau of
            // 2 gives 0.25 and -90 degrees; a tau of -2 gives -0.25, then 0.75 and -270.
            const double f = std::fmod (bank->tau() / static_cast<double> (bank->T), 1.0);
            angle = static_cast<float> (-360.0 * (f < 0.0 ? f + 1.0 : f));      // clockwise
        }
        hand->rotation = angle;
    }
    if (dot != nullptr)
    {
        const bool recording = recorder != nullptr && recorder->recOutput.load();
        dot->setAlpha (recording ? 1.0f : 0.0f);
    }
    if (tempo != nullptr && bank != nullptr && bank->Preset != shownPreset)
    {
        shownPreset = bank->Preset;
        const int bpm = tempoOf (shownPreset);
        tempo->setText (bpm > 0 ? std::to_string (bpm) + " BPM" : std::string());
    }
}

void attachClockFace (engine::Screen& screen)
{
    auto* clock = screen.find ("Clock");
    if (clock == nullptr)
        return;
    auto& face = clock->addComponent<ClockFace>();
    if (auto* h = screen.find ("ClockHand"))
        face.hand = ui::widgetOf (*h);
    if (auto* d = screen.find ("ClockDot"))
        face.dot = ui::widgetOf (*d);
    if (auto* b = screen.find ("PresetButton"))
    {
        face.bank = b->getComponent<pads::PresetScr>();
        auto& o = b->createChild ("PresetTempo");
        o.localPosition = { -300.0f, -46.0f };
        auto& l = o.addComponent<ui::Label>();
        l.setSize (460, 30);
        l.fontSize = 26;
        l.hAlign = ui::HAlign::right;
        l.colour = engine::Colour { 0.78f, 0.72f, 0.62f, 1.0f };
        face.tempo = &l;
    }
    if (auto* cam = screen.find ("Main Camera"))
        face.recorder = cam->getComponent<recording::AudioListenerRecorder>();
    // Rows that are absent or have no player are left out; with none at all the hand stays at
    // rest.
    for (char row : std::string ("ABCDEF"))
        if (auto* r = screen.find (std::string (1, row)))
            if (auto* p = r->getComponent<pads::Player>())
                face.rows.push_back (p);
}
} // namespace screens
