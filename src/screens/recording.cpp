/*
 * Attaches the recording feature to objects that the main screen already holds. attachRecording
 * looks them up by name, loads the row art of both themes and hands one row template to the
 * recordings list and the demo list. It then sets up the two tabs, the hint for an empty list, and
 * the recorder with its control component on the camera object, to which the record, open and
 * close buttons send their clicks. The helpers above it pick theme art, add switch and click
 * behaviour, and load the demo clips.
 */
#include "screens/recording.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "recording/all_audio_recorder.h"
#include "recording/audio_listener_recorder.h"
#include "recording/names.h"
#include "recording/rec_panel_scr.h"
#include "recording/record_list.h"
#include "recording/row_template.h"
#include "shell/texturer.h"
#include "tracks/own_spisok_create.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace screens
{
namespace
{
namespace ui = engine::ui;

constexpr const char* cameraName = "Main Camera";

// The theme the screen opens in: the one last chosen ("skin" 1: green); the theme switcher
// exchanges the art at every later switch.
std::string themeOf (engine::Engine& eng)
{
    return eng.settings().getInt ("skin") == 1 ? "green" : "orange";
}

std::shared_ptr<ui::Texture> texture (engine::Engine& eng, const std::string& name)
{
    return ui::loadTexture (eng, "textures/" + themeOf (eng) + "/" + name);
}

// The hint "No recordings yet" under the tabs: shown while the recordings tab is selected and
// its list is empty.
class EmptyListHint final : public engine::Component
{
public:
    engine::SceneObject* grid = nullptr;
    engine::SceneObject* tab = nullptr;
    void update() override
    {
        // Without a grid the hint stays hidden. Rows that are already destroyed but still among
        // the children do not count, so the list is empty as soon as its last live row goes.
        bool empty = grid != nullptr;
        if (grid != nullptr)
            for (auto* row : grid->children())
                empty = empty && row->isDestroyed();
        // A missing tab, or one without a switch, counts as selected; the list alone then decides.
        auto* t = tab != nullptr ? tab->getComponent<shell::Texturer>() : nullptr;
        const float alpha = empty && (t == nullptr || t->fi) ? 1.0f : 0.0f;
        if (ui::alphaOf (object()) != alpha)
            ui::setAlpha (object(), alpha);
    }
};

// Gives the object a two-state picture: with "tab" and skin 1 it loads "textures/green/tab on" and
// "textures/green/tab off". Components already present are reused, so a second call only replaces
// the art.
shell::Texturer& switchOn (engine::Engine& eng, engine::SceneObject& o, const std::string& texName)
{
    if (o.getComponent<ui::TextureWidget>() == nullptr)
        o.addComponent<ui::TextureWidget>();
    auto* t = o.getComponent<shell::Texturer>();
    if (t == nullptr)
        t = &o.addComponent<shell::Texturer>();
    t->on = texture (eng, texName + " on");
    t->off = texture (eng, texName + " off");
    return *t;
}

// Uses the object's own button if it has one and appends to its click actions, so handlers added
// earlier stay.
void onClick (engine::SceneObject& o, std::function<void()> fn)
{
    auto* b = o.getComponent<ui::Button>();
    if (b == nullptr)
        b = &ui::addButton (o);
    b->clickActions.add (std::move (fn));
}

// The demo tracks shipped with the app, in the order and with the titles of demos/demos.json.
std::vector<engine::audio::ClipPtr> demoClips (engine::Engine& eng)
{
    std::vector<engine::audio::ClipPtr> clips;
    const auto dir = eng.app().assetsDir / "demos";
    std::ifstream in (dir / "demos.json");
    if (! in)
        return clips;
    // Parsing with exceptions off gives a discarded value on bad text, which is_array rejects, so
    // broken JSON and a wrong top-level type end in the same warning.
    const auto list = nlohmann::json::parse (in, nullptr, false);
    if (! list.is_array())
    {
        engine::log().warning ("recordings: demos/demos.json is not a list");
        return clips;
    }
    for (const auto& entry : list)
    {
        if (! entry.is_object() || ! entry.contains ("file") || ! entry["file"].is_string())
            continue;
        const std::string file = entry["file"];
        const std::string title = entry.contains ("title") && entry["title"].is_string() ? entry["title"].get<std::string>() : file;
        auto loaded = engine::audio::loadClipNow ((dir / file).string(), engine::audio::LoadMode::streamed);
        // A clip that fails to load is left out and the rest go on, so positions in the result can
        // differ from those in the list file.
        if (loaded.clip == nullptr)
        {
            engine::log().warning ("recordings: demo " + file + ": " + loaded.error);
            continue;
        }
        clips.push_back (loaded.clip->renamed (title));
    }
    return clips;
}
} // namespace

void attachRecording (engine::Screen& screen)
{
    auto& eng = *engine::Engine::current();
    auto* camera = screen.find (cameraName);
    if (camera == nullptr)
        camera = &screen.createObject (cameraName);

    auto* spisok = screen.find (recording::name::spisokPanel);
    auto* gridRecs = screen.find (recording::name::gridRecs);
    auto* gridDemos = screen.find (recording::name::gridDemos);
    auto* recordsTab = screen.find (recording::name::recordsTab);
    auto* demosTab = screen.find (recording::name::demosTab);

    auto orangeArt = recording::loadRowArt (eng, "orange");
    orangeArt.scrollView = spisok;
    // Rows are 50 units narrower than the scroll view: a view 400 wide gives rows 350 wide.
    // Without a widget there, the width from loadRowArt stays.
    if (auto* w = spisok != nullptr ? dynamic_cast<ui::Widget*> (spisok->widget()) : nullptr)
        orangeArt.width = w->width() - 50.0f;
    // Rows made later take the art of the theme shown then ("skin" 1: green).
    auto greenArt = recording::loadRowArt (eng, "green");
    // Both themes get the same geometry, so rows made after a theme switch line up with older
    // ones.
    greenArt.scrollView = orangeArt.scrollView;
    greenArt.width = orangeArt.width;
    greenArt.height = orangeArt.height;
    const auto& art = themeOf (eng) == "green" ? greenArt : orangeArt;
    // The lists keep the template after this function returns, so it holds copies of both art
    // sets, and it reads the setting at each call.
    auto rowTemplate = [orangeArt, greenArt] (engine::Engine& e) -> engine::SceneObject& {
        return recording::buildRecordRow (e, e.settings().getInt ("skin") == 1 ? greenArt : orangeArt);
    };

    if (spisok != nullptr)
    {
        auto& list = spisok->addComponent<recording::RecPanel_Scr>();
        list.grid = gridRecs;
        list.archorer = spisok;
        list.Prefab_element = rowTemplate;
        list.current_slide = art.sliderTrack;
    }
    // Both lists start at the scroll view's origin, where the recordings list puts its grid.
    if (gridDemos != nullptr)
    {
        gridDemos->localPosition = { 0.0f, 0.0f, 0.0f };
        auto& demos = gridDemos->addComponent<tracks::OwnSpisokCreate>();
        demos.Prefab_element = rowTemplate;
        demos.RecordingPanel = screen.find ("RecPanel");
        demos.anchorer = spisok;
        demos.current_slide = art.sliderTrack;
        demos.aclip = demoClips (eng);
    }
    for (auto* tab : { recordsTab, demosTab })
    {
        if (tab == nullptr)
            continue;
        auto& t = switchOn (eng, *tab, "tab");
        // Starts with the recordings tab selected and the demos tab not; EmptyListHint reads the
        // same flag.
        t.fi = tab == recordsTab;
        auto& list = tab->addComponent<recording::RecordList>();
        list.reclist = gridRecs;
        list.demolist = gridDemos;
        list.recs = recordsTab;
        list.demos = demosTab;
        // attachSkins puts the theme switcher on this object later, so the link is to the object
        // and not to the component.
        list.theme_changer = screen.find ("UnscrollObjects");
    }

    if (auto* hint = screen.find ("RecEmpty"))
    {
        auto& h = hint->addComponent<EmptyListHint>();
        h.grid = gridRecs;
        h.tab = recordsTab;
    }

    camera->addComponent<recording::AudioListenerRecorder>();
    // The click handlers below hold a reference to this component, so it has to stay on the camera
    // for as long as the buttons can be clicked.
    auto& control = camera->addComponent<recording::AllAudioRecorder>();
    control.SpriteCollider = screen.find ("RecPanel");
    control.RecBtn = screen.find ("RecButton_Rec");
    control.RecordsBtn = recordsTab;
    control.Obj_Display_label = screen.find ("ClockLabel");
    control.Obj_spisok = spisok;
    control.maxMinutes = 10;

    if (control.RecBtn != nullptr)
    {
        switchOn (eng, *control.RecBtn, "record");
        onClick (*control.RecBtn, [&control] { control.GoRec(); });
    }
    if (auto* open = screen.find ("RecButton_Open"))
    {
        switchOn (eng, *open, "recordings");
        onClick (*open, [&control] { control.OpenRec(); });
    }
    if (auto* close = screen.find ("RecClose"))
        onClick (*close, [&control] { control.CloseRecPanel(); });
}
} // namespace screens
