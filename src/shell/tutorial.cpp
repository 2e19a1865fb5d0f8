/*
 * Steps through the hint panels by raising one panel's alpha and clearing the last one's.
 * `OnPress` uses `phaseMainTutor` to pick the next panel, and `showStep` remembers it in
 * `currentStage` so that the following step can hide it. `hideTutor` is the common way out: it
 * clears the panels and overlay, records the tour as seen and gives the back key up. `update`
 * compares the stored setting with `seenFlag` to notice a change made elsewhere.
 */
#include "shell/tutorial.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "services/statora.h"
#include "services/zor_events.h"
#include "shell/back_button.h"
#include "shell/texturer.h"

namespace shell
{
namespace ui = engine::ui;

std::array<engine::SceneObject*, tutorialDJ::hintCount> tutorialDJ::hints() const noexcept
{
    return { Loops, Skins, FX, Trigger, UpTools, DownTools, RecTrack, RecLoop, Load };
}

void tutorialDJ::start()
{
    if (lblAndroid != nullptr)
    {
        ui::setAlpha (*lblAndroid, 1.0f);
        if (auto* l = lblAndroid->getComponent<ui::Label>())
        {
            l->spacingX = 4.0f;
            l->font = "Arial";
            l->fontSize = 40;
            l->bold = true;
        }
    }
    if (lbl != nullptr)
        ui::setAlpha (*lbl, 0.0f);

    currentStage = Loops;
    // Kept so that `skinsTutor` can scroll the content back to where it stood at the start.
    if (ScrollPanel != nullptr)
        y = ScrollPanel->localPosition.y;

    // The value read is remembered, so `update` reacts only to later changes.
    seenFlag = engine().settings().getInt (name::tutorialSeen);
    if (seenFlag != 1)
    {
        initTutor();
        loopsTutor();
        paintDots();
    }
    else
    {
        hideTutor();
        setLock (false);
        phaseMainTutor = 7;
    }
}

void tutorialDJ::update()
{
    // Someone else recorded the tour as seen while it shows: it goes, as after its last step.
    const int seen = engine().settings().getInt (name::tutorialSeen);
    if (seen == seenFlag)
        return;
    seenFlag = seen;
    // Only a change to 1 hides the tour; other values are just remembered.
    if (seen == 1 && isShowing())
        hideTutor();
}

void tutorialDJ::onDestroy()
{
    // The back-key action captures `this`; dropping the token expires the weak pointer that was
    // handed over with it.
    life.reset();
}

void tutorialDJ::OnPress (bool pressed)
{
    if (! pressed)
        return;
    Statora::EventManager::ButtonClick ("bTutorial");
    // The phase is the number of the hint on screen, so each case shows the one after it: phase 0
    // has `Loops` up and brings `Skins`, phase 7 brings `Load`, and phase 8, the ninth press,
    // hides the tour.
    switch (phaseMainTutor)
    {
        case 0: skinsTutor(); break;
        case 1: fxTutor(); break;
        case 2: triggerTutor(); break;
        case 3: toolsTutorUp(); break;
        case 4: toolsTutorDown(); break;
        case 5: recTrackTutor(); break;
        case 6: recLoopTutor(); break;
        case 7: LoadTutor(); break;
        default: hideTutor(); break;
    }
    // The phase is raised before the dots are painted, so they match the hint just shown: after
    // the first press it is 1 and the second dot is lit.
    phaseMainTutor += 1;
    paintDots();
}

void tutorialDJ::RestartTutor()
{
    if (closePanels)
        closePanels();
    auto* lock = TutLock != nullptr ? TutLock->getComponent<Texturer>() : nullptr;
    if (lock != nullptr && lock->fi)
    {
        setLock (false);
        hideTutor();
        writeSeen();
    }
    else
    {
        phaseMainTutor = 0;
        setLock (true);
        hideTutor();            // switches the lock off again and writes "mainTutor" = 1
        if (Loops != nullptr)
            ui::setAlpha (*Loops, 1.0f);
        // The overlay and the back key must be set after `hideTutor`, which has just cleared the
        // one and released the other.
        setOverlay (1.0f);
        holdBackKey (true);
        paintDots();
    }
    // The next `showStep` hides `currentStage`, so it has to name the first panel again.
    currentStage = Loops;
}

void tutorialDJ::hideTutor()
{
    setLock (false);
    // Every panel is cleared, not just `currentStage`, so the result does not depend on which step
    // was showing. Panels that were not set are skipped.
    for (auto* h : hints())
        if (h != nullptr)
            ui::setAlpha (*h, 0.0f);
    setOverlay (0.0f);
    writeSeen();
    holdBackKey (false);
}

void tutorialDJ::OnClick()
{
    services::Ad::Interstitial::ShowInterstitial();
}

void tutorialDJ::initTutor()
{
    setOverlay (1.0f);
    holdBackKey (true);
}

void tutorialDJ::loopsTutor() { showStep (Loops); }

void tutorialDJ::skinsTutor()
{
    // Only the vertical position is restored; x is kept and z becomes 0.
    if (ScrollPanel != nullptr)
        ScrollPanel->localPosition = { ScrollPanel->localPosition.x, y, 0.0f };
    showStep (Skins);
}

void tutorialDJ::fxTutor() { showStep (FX); }
void tutorialDJ::triggerTutor() { showStep (Trigger); }
void tutorialDJ::toolsTutorUp() { showStep (UpTools); }
void tutorialDJ::toolsTutorDown() { showStep (DownTools); }
void tutorialDJ::recTrackTutor() { showStep (RecTrack); }
void tutorialDJ::recLoopTutor() { showStep (RecLoop); }
void tutorialDJ::LoadTutor() { showStep (Load); }

bool tutorialDJ::isShowing() const
{
    return object().activeInHierarchy() && ui::alphaOf (object()) >= 0.001f;
}

void tutorialDJ::showStep (engine::SceneObject* panel)
{
    // The old panel is hidden before the new one is shown, so passing the current panel again, as
    // `loopsTutor` does at start, leaves it visible. A null panel just leaves no hint up.
    if (currentStage != nullptr)
        ui::setAlpha (*currentStage, 0.0f);
    currentStage = panel;
    if (currentStage != nullptr)
        ui::setAlpha (*currentStage, 1.0f);
}

void tutorialDJ::paintDots()
{
    // The dot of the current step is lit; a row with fewer dots than steps lights none for the
    // steps past its end.
    if (DotLine == nullptr)
        return;
    const auto dots = DotLine->children();
    // The remainder keeps the index within one round of hints: phase 9, after the last press,
    // gives 0.
    const auto lit = static_cast<std::size_t> (phaseMainTutor % hintCount);
    for (std::size_t i = 0; i < dots.size(); ++i)
        if (auto* s = dots[i]->getComponent<ui::Sprite>())
            s->setSprite (i == lit ? sprite::dotOn : sprite::dotOff);
}

void tutorialDJ::setOverlay (float alpha)
{
    ui::setAlpha (object(), alpha);
}

void tutorialDJ::setLock (bool on)
{
    if (auto* t = TutLock != nullptr ? TutLock->getComponent<Texturer>() : nullptr)
    {
        if (on)
            t->On();
        else
            t->Off();
    }
}

void tutorialDJ::writeSeen()
{
    engine().settings().setInt (name::tutorialSeen, 1);
    // Updated together with the setting, so `update` does not take this write for one from
    // outside.
    seenFlag = 1;
}

void tutorialDJ::holdBackKey (bool showing)
{
    // While the overlay shows, the back key hides it instead of leaving the app.
    if (showing && ! backPushed && BackButton::count().has_value())
    {
        BackButton::AddAction ([this] { hideTutor(); }, std::weak_ptr<const void> (life));
        backPushed = true;
    }
    else if (! showing && backPushed)
    {
        BackButton::RemoveLastAction();
        backPushed = false;
    }
}

void tweenfrom::start()
{
    engine().invoke (
        wait,
        [this] {
            // The tween and the position are both read when the delay has passed, not when it is
            // set up.
            if (auto* t = object().getComponent<ui::TweenPosition>())
                t->from = object().localPosition;
        },
        &object(), false);
}
} // namespace shell
