/*
 * Builds a playable octave once from a template subtree, then turns touches and hardware keys into
 * notes. A press, by finger or hardware key, only sets a flag on a touch area; the key's fixed
 * step samples those flags, swaps the texture on a change and, when the change is a press, hands
 * its clip to the keyboard two levels up. The keyboard passes the clip to the next voice in turn,
 * which starts it or fades its current note out first. Volume, pitch and pan live on the keyboard,
 * and sounding voices read them every frame. Sounds given before the build wait until the keys
 * exist.
 */
#include "piano/keyboard.h"

#include "piano/names.h"
#include "pads/slider_main_script.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <typeinfo>

namespace piano
{
namespace ui = engine::ui;
using engine::SceneObject;

namespace
{
// ---- copying the key template ---------------------------------------------------------------
//
// The engine has no generic object copy (components hold links, voices and message handlers that
// a plain copy would share), so the keyboard copies what its key template is made of: the
// objects with their names, tags, transforms and active flags, their widgets (plain, texture and
// sprite widgets, with anchors that pointed into the template pointing into the copy) and their
// touch areas. The piano's own components are added to the copies by the keyboard.

using Remap = std::function<SceneObject* (SceneObject*)>;

// `remap` turns a target inside the template into its copy and hands back any other target, null
// included, unchanged. The offsets are copied as they are because they are relative to whichever
// target results.
void copyAnchor (const ui::AnchorPoint& from, ui::AnchorPoint& to, const Remap& remap)
{
    to.target = remap (from.target);
    to.relative = from.relative;
    to.absolute = from.absolute;
}

void copyWidgetFields (const ui::Widget& from, ui::Widget& to, const Remap& remap)
{
    to.depth = from.depth;
    to.colour = from.colour;
    to.setSize (from.width(), from.height());
    to.aspect = from.aspect;
    to.aspectRatio = from.aspectRatio;
    to.pivot = from.pivot;
    to.rotation = from.rotation;
    to.drawRegion = from.drawRegion;
    to.anchorUpdate = from.anchorUpdate;
    copyAnchor (from.leftAnchor, to.leftAnchor, remap);
    copyAnchor (from.rightAnchor, to.rightAnchor, remap);
    copyAnchor (from.bottomAnchor, to.bottomAnchor, remap);
    copyAnchor (from.topAnchor, to.topAnchor, remap);
    // The anchor points above are written field by field, so the widget is told explicitly that
    // its anchors have changed.
    to.invalidateAnchors();
    to.setEnabled (from.isEnabled());
}

// Handles four kinds of component and skips the rest without a word: a template that gains another
// kind needs a branch here, or its copies will lack it. The specific widget types are tested
// before the plain `Widget` because they would match that cast too.
void copyComponents (const SceneObject& from, SceneObject& to, const Remap& remap)
{
    for (const auto& c : from.components())
    {
        if (auto* t = dynamic_cast<const ui::TextureWidget*> (c.get()))
        {
            auto& w = to.addComponent<ui::TextureWidget>();
            copyWidgetFields (*t, w, remap);
            w.setTexture (t->texture());
            w.borderLeft = t->borderLeft;
            w.borderRight = t->borderRight;
            w.borderBottom = t->borderBottom;
            w.borderTop = t->borderTop;
            w.borderScale = t->borderScale;
        }
        else if (auto* s = dynamic_cast<const ui::Sprite*> (c.get()))
        {
            auto& w = to.addComponent<ui::Sprite>();
            copyWidgetFields (*s, w, remap);
            w.atlas = s->atlas;
            w.setSprite (s->spriteName());
            w.type = s->type;
            w.fillDirection = s->fillDirection;
            w.fillAmount = s->fillAmount;
            w.invertFill = s->invertFill;
            w.fillOrigin = s->fillOrigin;
            w.fillSweep = s->fillSweep;
            w.borderScale = s->borderScale;
        }
        else if (auto* area = dynamic_cast<const ui::TouchArea*> (c.get()))
        {
            auto& a = to.addComponent<ui::TouchArea>();
            a.followWidget = area->followWidget;
            a.size = area->size;
            a.centre = area->centre;
            a.setEnabled (area->isEnabled());
        }
        else if (auto* w = dynamic_cast<const ui::Widget*> (c.get()); w != nullptr && typeid (*w) == typeid (ui::Widget))
        {
            // Reached only for an exact `ui::Widget`; a derived widget with no branch above is
            // left out instead of being reduced to a plain one.
            copyWidgetFields (*w, to.addComponent<ui::Widget>(), remap);
        }
    }
}

// Copies the children of `from` under `to`, recording which copy each original became.
void copyChildren (const SceneObject& from, SceneObject& to, std::vector<std::pair<SceneObject*, SceneObject*>>& made)
{
    for (auto* c : from.children())
    {
        auto& copy = to.createChild (c->name(), c->tag());
        copy.localPosition = c->localPosition;
        copy.localScale = c->localScale;
        // Recorded before descending, so a parent always precedes its children in `made`.
        // Components are not copied here, because an anchor may point at an object that has no
        // copy yet.
        made.emplace_back (c, &copy);
        copyChildren (*c, copy, made);
    }
}

// Delivers a press or release to an object's enabled components as if it had been touched. On a
// key's touch area this reaches `A12KeysColliderScr::onPress`, so hardware keys and fingers set
// the same flag.
void pressObject (SceneObject& o, bool pressed)
{
    // Index loop: a handler may add components.
    for (std::size_t i = 0; i < o.components().size(); ++i)
        if (auto* c = o.components()[i].get(); c->isEnabled())
            c->onPress (pressed);
}

// The name a help label shows for a key code: a letter in upper case, "Space", "F1" …
std::string keyCaption (int code)
{
    // Code 0 means no key is bound, which empties the label.
    if (code == 0)
        return {};
    std::string n = engine::key::toName (code);
    // The cast matters: `toupper` is undefined for a negative `char`.
    if (! n.empty())
        n[0] = (char) std::toupper ((unsigned char) n[0]);
    return n;
}

// One step of the hardware-key logic shared by the keys and KeyboardKeySet: the held state after
// this frame's key events.
bool followKeys (const engine::Input& in, int k1, int k2, bool pressed, bool& press, bool& release)
{
    // Code 0 is filtered out here, so an unset `V_key` or `V_key2` never counts as an event.
    auto went = [&] (int k, bool down) { return k != 0 && (down ? in.getKeyDown (k) : in.getKeyUp (k)); };
    // Only a released state can become pressed: with `k1` held, `k2` going down reports nothing
    // new, and whichever comes up first releases.
    press = ! pressed && (went (k1, true) || went (k2, true));
    if (press)
        pressed = true;
    // Tested against the state already updated above, so a key that goes down and up within one
    // frame reports both `press` and `release`.
    release = pressed && (went (k1, false) || went (k2, false));
    if (release)
        pressed = false;
    return pressed;
}
} // namespace

// ---- A12KeysScr -----------------------------------------------------------------------------

void A12KeysScr::awake()
{
    build();
}

A12KeysKeyScr* A12KeysScr::key (int index) const
{
    // Null covers a bad index as well as a key that was not built, so callers must check the
    // result.
    if (index < 0 || index >= keyCount || Obj_keys[(std::size_t) index] == nullptr)
        return nullptr;
    return Obj_keys[(std::size_t) index]->getComponent<A12KeysKeyScr>();
}

void A12KeysScr::build()
{
    if (built)
        return;
    auto& log = engine::log();

    // Hardware keys are bound on a desktop; on a phone only when the test switch forces them.
    if (isKeyboard)
        isKeyboard = ! engine().app().isMobile;
    if (isKeyboard_test)
        isKeyboard = true;

    auto* anchor = object().find (name::keyAnchor);
    auto* keyTemplate = anchor != nullptr ? anchor->find (name::keyTemplate) : nullptr;
    if (keyTemplate == nullptr)
    {
        log.error ("Piano: no key template \"" + std::string (name::keyAnchor) + "/" + name::keyTemplate + "\"; the keyboard has no keys");
        // Marked as built even without keys: the build is not tried again, and later sound sets
        // are no longer queued for keys that will not come.
        built = true;
        return;
    }

    for (const auto& entry : keyTable)
        Obj_keys[(std::size_t) entry.index] = copyKey (*keyTemplate, *anchor, entry);

    // Must follow the loop, since each `copyKey` call reads the template.
    keyTemplate->setActive (false);
    keyTemplate->destroy();

    buildVoices();
    built = true;
    // Without bound hardware keys the help labels keep the text they already have.
    if (isKeyboard)
        writeHelpLabels();
    if (hasPendingSet)
    {
        // Applied only now because `applySounds` reaches the clips through the finished keys; it
        // replaces the start-up sounds `copyKey` assigned.
        hasPendingSet = false;
        applySounds (pendingSet);
        pendingSet.clear();
    }
}

// Makes one key in passes whose order matters: create the objects, copy their components, copy the
// active flags, then fit the anchors and textures to the key's shape and add the piano's
// components. The key is placed purely by anchors relative to `anchor`, so it scales with the
// keyboard.
SceneObject* A12KeysScr::copyKey (SceneObject& keyTemplate, SceneObject& anchor, const KeyEntry& entry)
{
    constexpr float w = 1.0f / (float) whiteKeyCount;
    auto& key = anchor.createChild (std::string (entry.object), keyTemplate.tag());
    key.localPosition = {};
    key.localScale = { 1.0f, 1.0f, 1.0f };

    // Seeded with the template itself, so that anchors pointing at the template's root end up on
    // the new key.
    std::vector<std::pair<SceneObject*, SceneObject*>> made { { &keyTemplate, &key } };
    copyChildren (keyTemplate, key, made);
    const Remap remap = [&made] (SceneObject* target) {
        for (auto& [from, to] : made)
            if (from == target)
                return to;
        return target;
    };
    // A separate pass over the complete map: a widget may be anchored to a sibling or child, which
    // must already have its copy to be remapped.
    for (auto& [from, to] : made)
        copyComponents (*from, *to, remap);
    // The template's own flag is left out, so a template kept inactive in the scene still yields
    // active keys.
    for (auto& [from, to] : made)
        if (from != &keyTemplate && ! from->activeSelf())
            to->setActive (false);

    auto* widget = key.getComponent<ui::TextureWidget>();
    if (widget == nullptr)
        widget = &key.addComponent<ui::TextureWidget>();
    // A press on the key's own object (a script names the key) lands on one of its touch areas.
    if (key.getComponent<ui::TouchArea>() == nullptr)
        key.addComponent<ui::TouchArea>().followWidget = true;

    auto* upper = key.find (name::upperArea);
    auto* lower = key.find (name::lowerArea);
    auto edge = [] (SceneObject* o, ui::Edge e, float relative) {
        if (o == nullptr)
            return;
        // The identity check makes sure that only the area's own widget is moved, not one that
        // `widgetOf` finds on another object.
        if (auto* ow = ui::widgetOf (*o); ow != nullptr && &ow->object() == o)
            ow->setAnchorRelative (e, relative);
    };

    auto& k = key.addComponent<A12KeysKeyScr>();
    TexturePtr off;
    if (entry.shape != Shape::black)
    {
        const float i = (float) entry.border;
        // Each white key takes a seventh of the width and the full height: E, at position 2, spans
        // 2/7 to 3/7, about 0.286 to 0.429.
        widget->setAnchors (&anchor, i * w, 0.0f, (i + 1.0f) * w, 1.0f);
        // The lower area ends where the black keys begin; with a black height of 0.5 its top edge
        // sits at 0.5.
        edge (lower, ui::Edge::top, 1.0f - V_black_size_y);
        switch (entry.shape)
        {
            case Shape::whiteLeft:
                off = Tex_white_left_off;
                k.Tex_on = Tex_white_left_on;
                break;
            case Shape::whiteMiddle:
                off = Tex_white_middle_off;
                k.Tex_on = Tex_white_middle_on;
                // A black key is centred on the border, so half its width overlaps each neighbour.
                // At `V_black_size_x` 0.5 that is a quarter of the white key, leaving the upper
                // area 0.25 to 0.75.
                edge (upper, ui::Edge::left, V_black_size_x * 0.5f);
                edge (upper, ui::Edge::right, 1.0f - V_black_size_x * 0.5f);
                break;
            default:
                off = Tex_white_right_off;
                k.Tex_on = Tex_white_right_on;
                edge (upper, ui::Edge::left, V_black_size_x * 0.5f);
                break;
        }
    }
    else
    {
        const float b = (float) entry.border;
        // Centred on the border after white key `border` and hung from the top. C#, with border 1,
        // has its centre at 1/7 (0.143) and a half width of 0.5 / 7 / 2 (0.036), so it spans about
        // 0.107 to 0.179.
        widget->setAnchors (&anchor, b * w - V_black_size_x * w * 0.5f, 1.0f - V_black_size_y, b * w + V_black_size_x * w * 0.5f, 1.0f);
        off = Tex_black_off;
        k.Tex_on = Tex_black_on;
        // Black keys lie over the white keys: drawn above them and touched first.
        for (auto& [from, to] : made)
            for (const auto& c : to->components())
                if (c->isWidget())
                    static_cast<ui::Widget*> (c.get())->depth += 1;
    }
    // Without a texture for this shape the key keeps the picture copied from the template.
    if (off != nullptr)
        widget->setTexture (off);
    // Key index and sound order differ: C# is key 7 but takes start-up sound 1.
    k.clip = Keys_sounds[(std::size_t) entry.startupSound];

    // Only direct children become touch areas, matching `A12KeysKeyScr::fixedUpdate`, which looks
    // no deeper when it collects them.
    for (auto* c : key.children())
        c->addComponent<A12KeysColliderScr>();
    // Added even when hardware keys are off; `V_key` then stays 0, and `Update_keyboards` can
    // still bind the key later.
    auto& hw = key.addComponent<A12KeysKeyboard>();
    if (isKeyboard)
        hw.V_key = Keyboard[(std::size_t) entry.index];
    return &key;
}

// The pool is as large as `Obj_sounder`, whose size is set before the build. Voice 0 is the object
// already in the scene; the others are new siblings that take its tag, group, loop setting and
// fade length.
void A12KeysScr::buildVoices()
{
    sounders.clear();
    auto* anchor = object().find (name::voiceAnchor);
    auto* first = anchor != nullptr ? anchor->find (name::firstVoice) : nullptr;
    if (first == nullptr || Obj_sounder.empty())
    {
        engine::log().error ("Piano: no voice \"" + std::string (name::voiceAnchor) + "/" + name::firstVoice + "\"; the keys are silent");
        // `sounders` is empty at this point as well, which is what makes `Play_sound` return
        // early.
        std::fill (Obj_sounder.begin(), Obj_sounder.end(), nullptr);
        return;
    }
    if (first->getComponent<engine::audio::AudioSource>() == nullptr)
        first->addComponent<engine::audio::AudioSource>();
    auto* firstVoice = first->getComponent<A12KeysSounderScr>();
    if (firstVoice == nullptr)
        firstVoice = &first->addComponent<A12KeysSounderScr>();
    const auto& model = first->getComponent<engine::audio::AudioSource>()->voice();

    Obj_sounder[0] = first;
    sounders.push_back (firstVoice);
    for (std::size_t k = 1; k < Obj_sounder.size(); ++k)
    {
        auto& copy = anchor->createChild (std::string (name::firstVoice) + "_" + std::to_string (k), first->tag());
        copy.localPosition = {};
        copy.localScale = { 1.0f, 1.0f, 1.0f };
        auto& v = copy.addComponent<engine::audio::AudioSource>().voice();
        v.setGroup (model.group());
        v.setLoop (model.loop());
        auto& s = copy.addComponent<A12KeysSounderScr>();
        s.V_back_max = firstVoice->V_back_max;
        Obj_sounder[k] = &copy;
        sounders.push_back (&s);
    }
}

// Pulls the slider values every frame, so a value written to `V_volume` or `V_pitch` lasts only
// while the matching slider is absent.
void A12KeysScr::update()
{
    if (auto* s = VolumeSlider != nullptr ? VolumeSlider->getComponent<pads::SliderMainScript>() : nullptr)
        V_volume = std::clamp (s->Value, 0.0f, 1.0f);
    if (auto* s = PitchSlider != nullptr ? PitchSlider->getComponent<pads::SliderMainScript>() : nullptr)
        V_pitch = s->Value;
    // Never 0 or below (or NaN): such a voice would never reach its end and never be free again.
    if (! (V_pitch >= minPitch))
        V_pitch = minPitch;
}

void A12KeysScr::Play_sound (const ClipPtr& sound)
{
    if (sound == nullptr || sounders.empty())
        return;
    // `V_snd_num` is public and may hold anything, so it is brought back into range before it is
    // used as an index.
    if (V_snd_num < 0 || V_snd_num >= (int) sounders.size())
        V_snd_num = 0;
    // Strict rotation, with no search for a silent voice: with twelve voices the thirteenth note
    // returns to voice 0 and waits for its fade if that one still sounds.
    sounders[(std::size_t) V_snd_num]->ScrPlay (sound);
    if (++V_snd_num >= (int) sounders.size())
        V_snd_num = 0;
}

void A12KeysScr::Update_key_sounds (const std::vector<ClipPtr>& V_new_audio)
{
    if (! built)
    {
        // The keys are built in awake; a set that comes first waits for them.
        pendingSet = V_new_audio;
        // A flag of its own, because an empty set is a valid request that silences every key. A
        // later set replaces one still waiting.
        hasPendingSet = true;
        return;
    }
    applySounds (V_new_audio);
}

// Looks clips up by `setSlot`, not by key index: key C, index 0, takes slot 3. A set of five clips
// therefore fills A, A#, B, C and C# and leaves seven keys counted as missing.
void A12KeysScr::applySounds (const std::vector<ClipPtr>& set)
{
    int missing = 0;
    for (const auto& entry : keyTable)
    {
        const auto slot = (std::size_t) entry.setSlot;
        ClipPtr c = slot < set.size() ? set[slot] : nullptr;
        if (c == nullptr)
            ++missing;
        // A null clip is passed on too, so a key missing from the set loses its previous sound.
        if (auto* k = key (entry.index))
            k->SetClip (std::move (c));
    }
    if (missing > 0)
        engine::log().error ("Piano: the sound set has " + std::to_string (keyCount - missing) + " of " + std::to_string (keyCount)
                             + " sounds; " + std::to_string (missing) + " keys are silent");
}

void A12KeysScr::Update_key_textures (const std::vector<TexturePtr>& V_new_tex)
{
    // A short list is refused before anything is assigned, so on and off pictures from two sets
    // are never mixed. Entries beyond the eighth are ignored.
    if (V_new_tex.size() < 8)
    {
        engine::log().error ("Piano: key textures need 8 pictures, got " + std::to_string (V_new_tex.size()));
        return;
    }
    Tex_white_left_on = V_new_tex[0];
    Tex_white_left_off = V_new_tex[1];
    Tex_white_middle_on = V_new_tex[2];
    Tex_white_middle_off = V_new_tex[3];
    Tex_white_right_on = V_new_tex[4];
    Tex_white_right_off = V_new_tex[5];
    Tex_black_on = V_new_tex[6];
    Tex_black_off = V_new_tex[7];
    for (const auto& entry : keyTable)
    {
        auto* k = key (entry.index);
        if (k == nullptr)
            continue;
        switch (entry.shape)
        {
            case Shape::whiteLeft: k->SetTextures (Tex_white_left_on, Tex_white_left_off); break;
            case Shape::whiteMiddle: k->SetTextures (Tex_white_middle_on, Tex_white_middle_off); break;
            case Shape::whiteRight: k->SetTextures (Tex_white_right_on, Tex_white_right_off); break;
            case Shape::black: k->SetTextures (Tex_black_on, Tex_black_off); break;
        }
    }
}

// Binds the keys whatever `isKeyboard` says. Called before the build, it stores the codes for
// `copyKey` to use.
void A12KeysScr::Update_keyboards (const std::array<int, keyCount>& KeyCodes)
{
    Keyboard = KeyCodes;
    for (const auto& entry : keyTable)
        if (auto* o = Obj_keys[(std::size_t) entry.index])
            if (auto* hw = o->getComponent<A12KeysKeyboard>())
                hw->V_key = Keyboard[(std::size_t) entry.index];
    writeHelpLabels();
}

// A missing panel, label object or label component is skipped, so a scene may show only some of
// the names.
void A12KeysScr::writeHelpLabels()
{
    auto* panel = object().find (name::helpPanel);
    if (panel == nullptr)
        return;
    for (const auto& entry : keyTable)
        if (auto* o = panel->find (entry.helpLabel))
            if (auto* l = o->getComponent<ui::Label>())
                l->setText (keyCaption (Keyboard[(std::size_t) entry.index]));
}

// ---- A12KeysKeyScr --------------------------------------------------------------------------

void A12KeysKeyScr::SetTextures (TexturePtr Tex_new_On, TexturePtr Tex_new_Off)
{
    Tex_on = std::move (Tex_new_On);
    Tex_off = std::move (Tex_new_Off);
    // Does two jobs: it asks the next fixed step to redraw, and it keeps `start` from overwriting
    // `Tex_off` with the widget's old picture.
    isNewTextures = true;
}

void A12KeysKeyScr::start()
{
    // New textures given before the start are the ones to keep.
    if (! isNewTextures)
        if (auto* w = object().getComponent<ui::TextureWidget>())
            Tex_off = w->texture();
}

// A null texture leaves the current picture in place, and one already shown is not set again.
void A12KeysKeyScr::show (const TexturePtr& t)
{
    if (auto* w = object().getComponent<ui::TextureWidget>(); w != nullptr && t != nullptr && w->texture() != t)
        w->setTexture (t);
}

// Turns the flags of all the key's touch areas into one pressed state and acts only when that
// state changes, which is why a held key sounds once.
void A12KeysKeyScr::fixedUpdate()
{
    // Collected once, at the first step, after `copyKey` has added the areas; areas added later
    // would not be seen.
    if (! areasFound)
    {
        for (auto* c : object().children())
            if (auto* a = c->getComponent<A12KeysColliderScr>())
                areas.push_back (a);
        areasFound = true;
    }
    if (isNewTextures)
    {
        isNewTextures = false;
        // Uses the state from the previous step; if it changes in this step, the code below shows
        // the other picture.
        show (isActive ? Tex_on : Tex_off);
    }
    // One pressed area is enough, so a finger that slides from the upper to the lower area between
    // two steps does not strike the key again.
    isActive = std::any_of (areas.begin(), areas.end(), [] (const A12KeysColliderScr* a) { return a->isPressed; });
    if (isActive == isActive_old)
        return;
    isActive_old = isActive;
    if (! isActive)
    {
        show (Tex_off);
        return;
    }
    show (Tex_on);
    // Relies on the hierarchy keyboard, key anchor, key: the keyboard must be exactly two levels
    // above, or the key lights up without a sound.
    if (auto* anchor = object().parent(); anchor != nullptr && anchor->parent() != nullptr)
        if (auto* board = anchor->parent()->getComponent<A12KeysScr>())
            board->Play_sound (clip);
}

// ---- A12KeysSounderScr ----------------------------------------------------------------------

void A12KeysSounderScr::awake()
{
    auto* s = object().getComponent<engine::audio::AudioSource>();
    if (s == nullptr)
        s = &object().addComponent<engine::audio::AudioSource>();
    source = &s->voice();
    source->setLoop (false);
}

A12KeysScr* A12KeysSounderScr::keyboard() const
{
    // Cached after the first success; until a keyboard is found, each call walks up the parents
    // again.
    if (board == nullptr)
        for (auto* p = object().parent(); p != nullptr && board == nullptr; p = p->parent())
            board = p->getComponent<A12KeysScr>();
    return board;
}

bool A12KeysSounderScr::sounding() const
{
    // Without the frame test, a second note in the same frame could find the voice not yet playing
    // and replace the first instead of queuing behind it.
    return source != nullptr && (source->isPlaying() || startedFrame == engine().frameCount());
}

void A12KeysSounderScr::startNote (const ClipPtr& c)
{
    if (source == nullptr)
        return;
    // The clip, the levels and the start reach the audio in the same block.
    engine::audio::CommandBatch batch;
    source->setClip (c);
    // A fade leaves the gain at or near 0, so it is restored before `ScrUp` sends the levels.
    V_vol = 1.0f;
    // Called here because `update` refreshes only sounding voices; otherwise the note would begin
    // with the levels of the previous one.
    ScrUp();
    source->play();
    startedFrame = engine().frameCount();
}

void A12KeysSounderScr::ScrPlay (const ClipPtr& V_clip)
{
    if (! sounding())
    {
        startNote (V_clip);
        return;
    }
    // A note that arrives during a fade replaces the one waiting, which is then never played, and
    // the frame count starts over.
    V_back = V_back_max;
    new_clip = V_clip;
}

void A12KeysSounderScr::ScrUp()
{
    if (source == nullptr)
        return;
    // A voice without a keyboard above it falls back to neutral levels: volume and pitch 1, pan 0.
    auto* k = keyboard();
    const float volume = V_vol * (k != nullptr ? k->V_volume : 1.0f);
    const float pitch = k != nullptr ? k->V_pitch : 1.0f;
    const float pan = k != nullptr ? k->V_pan : 0.0f;
    // Sent only when they change: every sounding voice is brought up to date every frame.
    if (source->volume() != volume)
        source->setVolume (volume);
    if (source->pitch() != pitch)
        source->setPitch (pitch);
    if (source->pan() != pan)
        source->setPan (pan);
}

void A12KeysSounderScr::update()
{
    if (new_clip != nullptr && ! sounding())
    {
        // The note ended while a new one waited: the new one starts at once.
        auto c = std::move (new_clip);
        // Cleared explicitly because a non-null `new_clip` is what marks a note as waiting.
        new_clip = nullptr;
        startNote (c);
    }
    else if (new_clip != nullptr)
    {
        // The value before the decrement decides. With a length of 5, `v` runs 5, 4, 3, 2, 1 and
        // gives 4/5 down to 0/5; the next frame has `v` 0 and starts the waiting note.
        const int v = V_back;
        V_back -= 1;
        if (v > 0)
        {
            // The `max` prevents a division by zero if `V_back_max` is set to 0 during a fade. A
            // fade that begins with length 0 skips this branch and starts the note at the next
            // update.
            V_vol = (float) (v - 1) / (float) std::max (1, V_back_max);
        }
        else
        {
            auto c = std::move (new_clip);
            new_clip = nullptr;
            startNote (c);
        }
    }
    // This sends the fade gain computed above, along with any slider movement, to the voice.
    if (sounding())
        ScrUp();
}

// ---- hardware keys --------------------------------------------------------------------------

void A12KeysKeyboard::start()
{
    area = object().find (name::upperArea);
}

void A12KeysKeyboard::update()
{
    auto* w = ui::widgetOf (object());
    const bool shown = w != nullptr && w->isVisible();
    if (! shown)
    {
        // The piano is hidden: its keys take no hardware key, and one held down is let go.
        if (isPressed && area != nullptr)
            pressObject (*area, false);
        // Cleared so the release is sent once. When the piano is shown again, a hardware key still
        // held must go down anew to play.
        isPressed = false;
        return;
    }
    bool press = false, release = false;
    // The held state is tracked even when the key has no upper area to press.
    isPressed = followKeys (engine().input(), V_key, V_key2, isPressed, press, release);
    if (area == nullptr)
        return;
    // Press goes before release: for a tap within one frame the opposite order would leave the
    // area pressed.
    if (press)
        pressObject (*area, true);
    if (release)
        pressObject (*area, false);
}

// Unlike `A12KeysKeyboard` it makes no visibility check of its own and presses its own object, not
// a child.
void KeyboardKeySet::update()
{
    bool press = false, release = false;
    isPressed = followKeys (engine().input(), V_key, V_key2, isPressed, press, release);
    if (press)
        pressObject (object(), true);
    if (release)
        pressObject (object(), false);
}
} // namespace piano
