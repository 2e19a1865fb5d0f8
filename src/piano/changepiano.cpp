/*
 * Cycles the keyboard through three sound sets. Each route ends in select(), which stores the
 * number, updates the label and hands the clips to the keyboard, so the three stay in step.
 * Stepping back and returning to the first set both adjust `currentNumber` and then let Change()
 * do the switch.
 */
#include "piano/changepiano.h"

#include "piano/keyboard.h"
#include "pads/calls_out.h"

#include "engine/ui/ui.h"

#include <string>

namespace piano
{
int changepiano::currentNumber = 1;

void changepiano::awake()
{
    object().onMessage (pads::calls_out::pianoFirstSetMessage, [this] (const std::string&) { BackToFirst(); });
}

void changepiano::onPress (bool pressed)
{
    if (pressed)
        Change();
}

void changepiano::Change()
{
    switch (currentNumber)
    {
        case 1: ChangeToSecond(); break;
        case 2: ChangeToThird(); break;
        case 3: ChangeToFirst(); break;
        default: break;
    }
}

void changepiano::PrevPreset()
{
    // One step back is two steps forward: the number moves on one, then Change() moves it on
    // again (1 -> 2 -> 3, 2 -> 3 -> 1, 3 -> 1 -> 2).
    currentNumber = currentNumber % 3 + 1;
    // The remainder keeps the sign of its left operand, so a negative number can get here: -4
    // gives -1 + 1 = 0, which becomes 3.
    if (currentNumber <= 0)
        currentNumber = 3;
    Change();
}

void changepiano::BackToFirst()
{
    // Change() moves from 3 to 1, so starting at 3 loads the first set whatever was current.
    currentNumber = 3;
    Change();
}

void changepiano::ChangeToFirst() { select (1, Clip_piano1_0); }
void changepiano::ChangeToSecond() { select (2, Clip_piano2_0); }
void changepiano::ChangeToThird() { select (3, Clip_piano3_0); }

void changepiano::select (int number, const std::vector<engine::audio::ClipPtr>& set)
{
    currentNumber = number;
    if (LabelOfNumber != nullptr)
        if (auto* l = LabelOfNumber->getComponent<engine::ui::Label>())
            l->setText (std::to_string (number));
    if (A12Keys_prefab != nullptr)
        if (auto* keys = A12Keys_prefab->getComponent<A12KeysScr>())
            keys->Update_key_sounds (set);
}
} // namespace piano
