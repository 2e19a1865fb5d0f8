#pragma once
// The main screen's sense of time. The clock's hand goes round once per loop cycle, read from
// the loop clock, while a loop row plays, and rests at twelve o'clock while none does; the record
// timer's dot shows only while a recording runs; the preset's tempo (its preset.json "tempo")
// shows under its name. Main thread only.
#include "engine/core/object.h"

#include <map>
#include <vector>

namespace pads
{
class PresetScr;
class Player;
} // namespace pads
namespace recording
{
class AudioListenerRecorder;
}
namespace engine::ui
{
class Label;
class Widget;
} // namespace engine::ui

namespace screens
{
class ClockFace final : public engine::Component
{
public:
    engine::ui::Widget* hand = nullptr;             // turned about its pivot
    engine::ui::Widget* dot = nullptr;              // the record timer's dot
    engine::ui::Label* tempo = nullptr;             // under the preset's name
    pads::PresetScr* bank = nullptr;
    recording::AudioListenerRecorder* recorder = nullptr;
    std::vector<pads::Player*> rows;

    void update() override;
    // The tempo in the preset's preset.json (0 when it names none).
    int tempoOf (int preset);

private:
    std::map<int, int> tempos;
    int shownPreset = -1;
};

// Attaches the clock face to the main screen's clock, record timer and preset button.
void attachClockFace (engine::Screen& screen);
} // namespace screens
