// The per-engine UI state, the screen size, the host hooks and the resource loaders.
#include "engine/core/log.h"
#include "engine/host/hooks.h"
#include "engine/ui/render.h"

#include <map>

namespace engine::ui
{
namespace detail
{
namespace
{
// Holds bare pointers only, since the UiSystem component owns each state. state() adds an entry
// and ~UiSystem removes it, so a lookup after the engine's UI has ended finds nothing instead of a
// dangling pointer.
std::map<Engine*, UiState*>& registry()
{
    static std::map<Engine*, UiState*> r;
    return r;
}

// Owns the engine's UI state; lives on a persistent object so that the state ends with the
// engine that it belongs to.
class UiSystem final : public Component
{
public:
    std::unique_ptr<UiState> st;
    ~UiSystem() override
    {
        // Reads the engine through st, so it has to run here, before the member itself is
        // destroyed.
        if (st)
            registry().erase (&st->engine);
    }
};

void registerLoaders (Engine& e)
{
    // The texture is named after the file without its extension: "pad_on.png" becomes "pad_on".
    // Converting to ARGB gives the renderer one pixel format whatever the file held.
    e.resources().registerLoader<Texture> ({ ".png", ".jpg", ".jpeg" }, [] (const std::filesystem::path& p) -> std::shared_ptr<Texture> {
        auto img = juce::ImageFileFormat::loadFrom (juce::File (p.string()));
        if (! img.isValid())
        {
            log().warning ("cannot decode the image " + p.string());
            return nullptr;
        }
        auto px = std::make_shared<Texture::Pixels>();
        px->image = img.convertedToFormat (juce::Image::ARGB);
        return std::make_shared<Texture> (p.stem().string(), std::move (px));
    });
    e.resources().registerLoader<Atlas> ({ ".json" }, [&e] (const std::filesystem::path& p) -> std::shared_ptr<Atlas> {
        return readAtlas (e, p);
    });
}
} // namespace

UiState::UiState (Engine& e) : engine (e)
{
    loc.eng = &e;
    lastFrameUnscaled = e.unscaledTime();
    // A size of zero or less falls back to 1280 x 720, which keeps the scale above zero.
    screenW = e.app().screenWidth > 0 ? e.app().screenWidth : 1280;
    screenH = e.app().screenHeight > 0 ? e.app().screenHeight : 720;
    scale = std::min (static_cast<float> (screenW) / designWidth, static_cast<float> (screenH) / designHeight);
}

UiState* findState (Engine& engine) noexcept
{
    auto& r = registry();
    auto it = r.find (&engine);
    return it == r.end() ? nullptr : it->second;
}

double unscaledDelta (Engine& engine) noexcept
{
    auto& s = state (engine);
    return std::max (0.0, engine.unscaledTime() - s.lastFrameUnscaled);
}

// Creates the state on the first call for an engine, along with the loaders and the frame hook;
// later calls return at the lookup. Public functions can therefore be called in any order without
// a setup step.
UiState& state (Engine& engine)
{
    if (auto* s = findState (engine))
        return *s;
    auto& obj = engine.createObject ("UI System");
    // A screen change must not destroy this object, because the UI state would go with it.
    obj.dontDestroyOnLoad();
    auto& sys = obj.addComponent<UiSystem>();
    sys.st = std::make_unique<UiState> (engine);
    UiState* s = sys.st.get();
    // Until this entry exists, state() would start building a second state, so the UiState
    // constructor must not call it.
    registry()[&engine] = s;
    registerLoaders (engine);
    Engine* e = &engine;
    // Looks the state up in each frame instead of capturing it, so the hook does nothing once
    // UiSystem has gone.
    engine.addLateFrameHook ([e] {
        if (auto* st = findState (*e))
        {
            runLayout (*st);
            runGui (*st);
            // Stamped last, so that unscaledDelta() called during layout or the GUI still measures
            // from the previous frame.
            st->lastFrameUnscaled = e->unscaledTime();
        }
    });
    return *s;
}
} // namespace detail

using detail::state;

void setScreenSize (Engine& engine, int width, int height)
{
    auto& s = state (engine);
    // Clamping to at least 1 keeps the scale positive, and screenBounds() divides by it.
    width = std::max (1, width);
    height = std::max (1, height);
    if (width == s.screenW && height == s.screenH)
        return;
    s.screenW = width;
    s.screenH = height;
    s.scale = std::min (static_cast<float> (width) / designWidth, static_cast<float> (height) / designHeight);
    ++s.screenRevision;
    engine.app().screenWidth = width;
    engine.app().screenHeight = height;
    // Layout runs after the size, scale and revision are all stored, since it works from the new
    // values.
    detail::runLayout (s);
}

int screenWidth (Engine& engine) noexcept { return state (engine).screenW; }
int screenHeight (Engine& engine) noexcept { return state (engine).screenH; }
float pixelScale (Engine& engine) noexcept { return state (engine).scale; }

Bounds screenBounds (Engine& engine) noexcept
{
    auto& s = state (engine);
    // Pixels divided by the scale give UI units: 2400 x 1080 has scale 1 and half sizes 1200 and
    // 540.
    const float hw = static_cast<float> (s.screenW) * 0.5f / s.scale, hh = static_cast<float> (s.screenH) * 0.5f / s.scale;
    return { -hw, -hh, hw, hh };
}

SceneObject* uiRoot (Engine& engine)
{
    auto& s = state (engine);
    for (auto* r : s.roots)
        if (r->screen() == &engine.screen() || r->survivesScreenChange())
            return r;
    // With no root on the current screen, the first registered one is returned even if it belongs
    // to another screen.
    return s.roots.empty() ? nullptr : s.roots.front();
}

void layout (Engine& engine) { detail::runLayout (state (engine)); }

std::shared_ptr<Texture> loadTexture (Engine& engine, const std::string& path)
{
    // Called for its side effect: the texture loader must be registered before the load.
    state (engine);
    auto t = engine.resources().load<Texture> (path);
    if (! t)
        log().warning ("no texture " + path);
    return t;
}

std::vector<std::shared_ptr<Texture>> loadTextures (Engine& engine, const std::string& folder)
{
    state (engine);
    return engine.resources().loadAll<Texture> (folder);
}

std::shared_ptr<Atlas> loadAtlas (Engine& engine, const std::string& path)
{
    state (engine);
    auto a = engine.resources().load<Atlas> (path);
    if (! a)
        log().warning ("no atlas " + path);
    return a;
}

std::string describeWidget (const SceneObject& object)
{
    for (auto& c : object.components())
        if (auto* w = dynamic_cast<const Widget*> (c.get()))
            return w->describe();
    return {};
}

void install()
{
    auto& h = uiHooks();
    h.setScreenSize = [] (Engine& e, int w, int hgt) { setScreenSize (e, w, hgt); };
    h.touchPoint = [] (Engine& e, SceneObject& o) { return touchPoint (e, o); };
    h.fingerDown = [] (Engine& e, int f, Vec2 p) { fingerDown (e, f, p); };
    h.fingerMove = [] (Engine& e, int f, Vec2 p) { fingerMove (e, f, p); };
    h.fingerUp = [] (Engine& e, int f, Vec2 p) { fingerUp (e, f, p); };
    h.screenshot = [] (Engine& e, const std::filesystem::path& file, int w, int hgt, std::string& error) {
        return screenshot (e, file, w, hgt, error);
    };
    h.describeWidget = [] (SceneObject& o) { return describeWidget (o); };
    h.pixelScale = [] (Engine& e) { return pixelScale (e); };
}
} // namespace engine::ui
