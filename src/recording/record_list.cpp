/*
 * Switches the recordings panel between its two tabs. The same component sits on both tab buttons
 * and tells from its object's name which one it is; a press then sets the grids, tab textures and
 * caption colours of both sides, so no selected state has to be stored. The object references may
 * be null, and the helpers then do nothing.
 */
#include "recording/record_list.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "shell/app_analyti.h"
#include "recording/demo_list.h"
#include "recording/names.h"
#include "shell/skins.h"
#include "shell/texturer.h"

namespace recording
{
namespace
{
void enableGrid (engine::SceneObject* o)
{
    if (auto* g = o != nullptr ? o->getComponent<engine::ui::Grid>() : nullptr)
        g->setEnabled (true);
}

void showGrid (engine::SceneObject* o, bool shown)
{
    // Hides by transparency alone: the hidden grid and its rows still exist and are not disabled
    // here.
    if (o != nullptr)
        engine::ui::setAlpha (*o, shown ? 1.0f : 0.0f);
}

void switchTab (engine::SceneObject* tab, bool on)
{
    if (auto* t = tab != nullptr ? tab->getComponent<shell::Texturer>() : nullptr)
        on ? t->On() : t->Off();
}

void colourCaption (engine::SceneObject* tab, engine::Colour c)
{
    auto* first = tab != nullptr ? tab->child (0) : nullptr;
    if (auto* l = first != nullptr ? first->getComponent<engine::ui::Label>() : nullptr)
    {
        // Keeps the caption's own alpha, so a label at 0.5 stays at 0.5 and takes only the new
        // red, green and blue.
        c.a = l->colour.a;
        l->colour = c;
    }
}
} // namespace

void RecordList::start()
{
    // The component runs on both tabs; the name test lets just the Demos one build the list.
    if (object().name() == name::demosTab && demolist != nullptr)
        if (auto* list = demolist->getComponent<DemoList>())
            list->Lets();
    theme_changer = engine().findIncludingInactive ("UnscrollObjects");
}

void RecordList::onPress (bool pressed)
{
    // Acts when the button goes down and ignores the release, so one tap selects once.
    if (pressed)
        Starter();
}

engine::Colour RecordList::skinColour() const
{
    auto* skins = theme_changer != nullptr ? theme_changer->getComponent<shell::changeskinbtn>() : nullptr;
    return skins != nullptr ? skins->current_color : shell::orangeColour();
}

void RecordList::Starter()
{
    const engine::Colour white { 1.0f, 1.0f, 1.0f, 1.0f };
    // Looked up again when start found no theme object, or when a press arrives before start.
    if (theme_changer == nullptr)
        theme_changer = engine().findIncludingInactive ("UnscrollObjects");
    const engine::Colour C_skin = skinColour();
    // Both grids are enabled whichever tab was pressed; which one is visible is decided by the
    // alpha set below.
    enableGrid (demolist);
    enableGrid (reclist);
    if (object().name() == name::demosTab)
    {
        App_Analyti::InsertEvent ("bDemo");
        showGrid (reclist, false);
        showGrid (demolist, true);
        colourCaption (recs, white);
        colourCaption (demos, C_skin);
        switchTab (recs, false);
        switchTab (demos, true);
        return;
    }
    // Reached for any object name other than the Demos tab's, so Records is the default.
    App_Analyti::InsertEvent ("bRecords");
    showGrid (reclist, true);
    showGrid (demolist, false);
    switchTab (recs, true);
    switchTab (demos, false);
    colourCaption (recs, C_skin);
    colourCaption (demos, white);
}
} // namespace recording
