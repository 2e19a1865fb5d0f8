// The settings loader's start-up duties: the system language from the locale variables, every
// text of the main screen in the chosen language, the labels' system font, and the room kept for
// the ad banner. The screens run through the headless host with the factory assets.
#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/audio/audio.h"
#include "engine/ui/ui.h"
#include "pads/loading_script.h"
#include "screens/screens.h"
#include "services/zor_events.h"
#include "support/log_capture.h"
#include "support/needs.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace ui = engine::ui;
using testsupport::ScopedEnv;

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "lang" / "EN.json"); }

// The four locale variables, each set to the given text or unset.
struct Locale
{
    std::optional<std::string> language, lcAll, lcMessages, lang;
};

class LocaleEnv
{
public:
    explicit LocaleEnv (const Locale& l)
        : a ("LANGUAGE", l.language), b ("LC_ALL", l.lcAll), c ("LC_MESSAGES", l.lcMessages), d ("LANG", l.lang)
    {
    }

private:
    ScopedEnv a, b, c, d;
};

std::map<std::string, std::string> table (const std::string& code)
{
    std::ifstream in (fs::path (TRAXELO_ASSETS_DIR) / "lang" / (code + ".json"));
    return nlohmann::json::parse (in).get<std::map<std::string, std::string>>();
}

// What one label of the screen showed.
struct Shown
{
    std::string text, key;      // key: its language table key, when it follows the language
    bool tagged = false;        // tagged "Labels"
    std::string font;
    bool bold = false;
    float spacingX = 0.0f;
};

std::string pathOf (const engine::SceneObject& o)
{
    return o.parent() == nullptr ? o.name() : pathOf (*o.parent()) + "/" + o.name();
}

void collect (const engine::SceneObject& o, std::map<std::string, Shown>& out)
{
    if (auto* l = o.getComponent<ui::Label>())
    {
        Shown s { l->text(), {}, o.tag() == "Labels", l->font, l->bold, l->spacingX };
        if (auto* t = o.getComponent<ui::LocalizedText>())
            s.key = t->key;
        out[pathOf (o)] = s;
    }
    for (auto* c : o.children())
        collect (*c, out);
}

struct MainScreen
{
    std::string language;                   // the engine's name of the system language
    std::string selected;                   // the table the screen selected
    std::map<std::string, Shown> labels;    // by object path
    std::string message;                    // the message overlay's text
    bool bannerLinked = false;              // the settings loader's `bunner` is the banner's room
    float bannerTop = -1.0f;                // the room's top anchor offset
    int bannerLogged = 0;                   // information lines "0": the desktop's banner height
};

// Runs the program's screens headless for a second of virtual time under the given locale, with a
// data folder that cannot be created (so the screen shows its "settings cannot be saved" message).
MainScreen runMainScreen (const Locale& locale, const std::function<void (engine::Engine&)>& inspect = {})
{
    const LocaleEnv env (locale);
    const testsupport::ScratchDir dir ("traxelo-startup");
    std::ofstream (dir / "not-a-folder") << "x";
    engine::audio::installHostHooks();
    ui::install();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript ("0 set int mainTutor 1\n", lines, error)) << error;
    engine::host::PerformOptions opts;
    opts.seconds = 1.0;
    opts.fresh = true;
    opts.dataDir = dir / "not-a-folder" / "data";
    opts.storageRoots = { dir.path };
    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.storageRoots = opts.storageRoots;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    MainScreen out;
    testsupport::LogCapture log;
    {
        engine::Engine eng (cfg);
        screens::registerScreens (eng);
        engine::host::HeadlessHost host (eng, opts);
        engine::uiHooks().setScreenSize (eng, opts.width, opts.height);
        eng.loadScreen (0);
        EXPECT_EQ (host.run (lines), 0);
        if (inspect)
            inspect (eng);
        out.language = eng.app().systemLanguage;
        out.selected = ui::localization (eng).language();
        for (auto* r : eng.screen().roots())
            collect (*r, out.labels);
        if (auto* m = eng.find ("Message"))
            if (auto* l = m->getComponent<ui::Label>())
                out.message = l->text();
        if (auto* room = eng.find ("BannerRoom"))
            if (auto* root = eng.find ("UI Root"))
                if (auto* loader = root->getComponent<pads::LoadingScript>())
                {
                    out.bannerLinked = loader->bunner != nullptr && loader->bunner == ui::widgetOf (*room);
                    out.bannerTop = ui::widgetOf (*room)->topAnchor.absolute;
                }
    }
    engine::audio::AudioSystem::instance().shutdown();
    for (const auto& t : log.texts (engine::LogLevel::info))
        out.bannerLogged += t == "0";
    return out;
}
} // namespace

// The language name and the table chosen for each arrangement of the locale variables.
TEST (Locale, SystemLanguageFromTheLocaleVariables)
{
    struct Case
    {
        Locale locale;
        std::string name, code;
    };
    const std::nullopt_t unset = std::nullopt;
    const std::vector<Case> cases {
        { { unset, unset, unset, "de_DE.UTF-8" }, "German", "DE" },
        { { unset, unset, "ru_RU.UTF-8", "en_US.UTF-8" }, "Russian", "RU" },              // LC_MESSAGES over LANG
        { { unset, "fr_FR.UTF-8", "de_DE.UTF-8", "en_US.UTF-8" }, "French", "FR" },       // LC_ALL over both
        { { "es_ES:en_US", "de_DE.UTF-8", unset, "en_US.UTF-8" }, "Spanish", "SP" },      // LANGUAGE's first entry first
        { { "", "it_IT.UTF-8", unset, unset }, "Italian", "IT" },                         // an empty LANGUAGE is passed over
        { { ":de", unset, unset, "it_IT@euro" }, "Italian", "IT" },                       // so is an empty first entry
        { { unset, "C", "POSIX", "pl_PL.ISO-8859-2" }, "Polish", "PO" },                  // C and POSIX name no language
        { { "C.UTF-8", "", unset, "pt_BR.UTF-8" }, "Portuguese", "PO" },
        { { unset, unset, unset, "zh_CN.UTF-8" }, "ChineseSimplified", "CN" },
        { { "zh_TW", unset, unset, "en_US.UTF-8" }, "ChineseTraditional", "CN" },
        { { unset, unset, unset, "zh" }, "Chinese", "CN" },
        { { unset, unset, unset, "ja_JP.UTF-8" }, "Japanese", "JP" },
        { { unset, unset, unset, "en_GB.UTF-8" }, "English", "EN" },
        { { unset, unset, unset, "xx_YY.UTF-8" }, "Unknown", "UN" },                      // a language the engine does not know
        { { unset, unset, unset, "ko_KR.UTF-8" }, "Korean", "KO" },                       // known, but without a table
        { { unset, "C.UTF-8", unset, "POSIX" }, "English", "EN" },
        { { unset, unset, unset, unset }, "English", "EN" },
        { { unset, unset, unset, "1234" }, "Unknown", "UN" },                              // no language at all
    };
    for (const auto& c : cases)
    {
        const LocaleEnv env (c.locale);
        const std::string name = engine::languageFromLocale();
        EXPECT_EQ (name, c.name) << "LANGUAGE=" << c.locale.language.value_or ("(unset)") << " LC_ALL=" << c.locale.lcAll.value_or ("(unset)")
                                 << " LC_MESSAGES=" << c.locale.lcMessages.value_or ("(unset)") << " LANG=" << c.locale.lang.value_or ("(unset)");
        EXPECT_EQ (pads::LoadingScript::languageCode (name), c.code) << name;
    }
}

// The whole main screen under each language: the table selected, the preset label, the pause
// button and overlay, the message overlay, and every other label that follows the language. A
// language without a table stays English.
TEST (Locale, EveryTextOfTheMainScreenFollowsTheLanguage)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const MainScreen english = runMainScreen ({ std::nullopt, std::nullopt, std::nullopt, "en_US.UTF-8" });
    ASSERT_EQ (english.selected, "EN");
    const std::vector<std::pair<std::string, std::string>> locales {
        { "de_DE.UTF-8", "DE" }, { "ru_RU.UTF-8", "RU" }, { "fr_FR.UTF-8", "FR" }, { "es_ES.UTF-8", "SP" }, { "it_IT.UTF-8", "IT" },
        { "pt_PT.UTF-8", "PO" }, { "zh_CN.UTF-8", "CN" }, { "ja_JP.UTF-8", "JP" }, { "xx_YY.UTF-8", "EN" },
    };
    for (const auto& [locale, code] : locales)
    {
        SCOPED_TRACE (locale);
        const MainScreen s = runMainScreen ({ std::nullopt, std::nullopt, std::nullopt, locale });
        EXPECT_EQ (s.selected, code);
        const auto words = table (code);
        auto word = [&] (const std::string& key) { return words.at (key); };
        EXPECT_EQ (s.labels.at ("UI Root/UnscrollObjects/PresetButton/Label").text, word ("presetWord") + ": " + word ("preset0"));
        EXPECT_EQ (s.labels.at ("UI Root/UnscrollObjects/PauseOverlay/PauseText").text, word ("paused"));
        EXPECT_EQ (s.labels.at ("UI Root/UnscrollObjects/RightButtons/PauseButton/Caption").text, word ("pause"));
        EXPECT_EQ (s.message, word ("settingsInMemory"));
        int followed = 0;
        for (const auto& [path, shown] : s.labels)
        {
            if (! shown.key.empty() && words.count (shown.key) != 0)
            {
                EXPECT_EQ (shown.text, word (shown.key)) << path;
                ++followed;
            }
            // A label that does not follow the table shows no English words of its own, unless
            // it shows the same text as in English on purpose (names of pads, the wordmark).
            if (code != "EN" && shown.key.empty() && english.labels.count (path) != 0 && english.labels.at (path).text == shown.text)
            {
                for (const auto& [k, en] : table ("EN"))
                    EXPECT_TRUE (shown.text.empty() || en != shown.text || word (k) == en) << path << " shows the English \"" << en << "\"";
            }
        }
        EXPECT_GT (followed, 30);
    }
}

// 0.05 s after the screen wakes, every label tagged "Labels" has the system font, bold, with a
// letter spacing of 4; the other labels keep theirs. And the banner's room on a desktop.
TEST (Locale, TaggedLabelsGetTheSystemFontAndTheDesktopHasNoBanner)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const MainScreen s = runMainScreen ({ std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8" });
    int tagged = 0;
    for (const auto& [path, shown] : s.labels)
        if (shown.tagged)
        {
            ++tagged;
            EXPECT_EQ (shown.font, "Arial") << path;
            EXPECT_TRUE (shown.bold) << path;
            EXPECT_EQ (shown.spacingX, 4.0f) << path;
        }
    EXPECT_GT (tagged, 10);
    EXPECT_EQ (s.labels.at ("UI Root/ScrollPanel/Wordmark").spacingX, 14.0f);     // untagged: as built

    // The desktop's ads facade reports no banner: the banner's room keeps the place the screen
    // gave it, at the bottom edge, and nothing of the layout moves.
    EXPECT_TRUE (s.bannerLinked);
    EXPECT_EQ (s.bannerTop, 0.0f);
    EXPECT_EQ (s.bannerLogged, 1);
}

namespace
{
// A small screen: "UI Root" with the settings loader, and the banner's placeholder whose top
// anchor it places. The ads facade answers from a mock bridge.
struct BannerWorld
{
    std::unique_ptr<services::IAdsBridge> previous;
    services::MockAdsBridge* mock = nullptr;
    std::unique_ptr<engine::Engine> eng;
    ui::Widget* banner = nullptr;
    testsupport::LogCapture log;

    explicit BannerWorld (std::vector<std::int32_t> answers)
    {
        auto m = std::make_unique<services::MockAdsBridge>();
        mock = m.get();
        mock->integers = std::move (answers);
        previous = services::ZorEvents::ReplaceBridge (std::move (m));
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        eng = std::make_unique<engine::Engine> (cfg);
        eng->registerScreen ("Main", 1, [this] (engine::Screen& s) {
            auto& root = s.createObject ("UI Root");
            root.addComponent<ui::Widget>().setSize (1920, 1080);
            auto& b = root.createChild ("BannerRoom");
            banner = &b.addComponent<ui::Widget>();
            banner->setAnchor (ui::Edge::top, &root, 1.0f, -7.0f);
            root.addComponent<pads::LoadingScript>().bunner = banner;
        });
        eng->loadScreen (1);
    }
    ~BannerWorld()
    {
        eng.reset();
        services::ZorEvents::ReplaceBridge (std::move (previous));
    }
    float top() const { return banner->topAnchor.absolute; }
    // Information lines that are exactly `text`.
    int logged (const std::string& text) const
    {
        int n = 0;
        for (const auto& t : log.texts (engine::LogLevel::info))
            n += t == text;
        return n;
    }
};
} // namespace

TEST (Banner, TheOffsetIsTheHeightHeldTo160To220)
{
    struct Case { int height; std::optional<float> offset; };
    for (const auto& c : std::vector<Case> { { 0, std::nullopt }, { -1, std::nullopt }, { 1, 160.0f }, { 100, 160.0f }, { 160, 160.0f },
                                             { 180, 180.0f }, { 220, 220.0f }, { 300, 220.0f } })
        EXPECT_EQ (pads::LoadingScript::bannerOffset (c.height), c.offset) << c.height;
}

// What the layout gets for each answer of the ads facade when the screen loads: no banner leaves
// the placeholder's anchor as the screen built it. The height is logged either way.
TEST (Banner, TheScreenPlacesThePlaceholderBelowTheBanner)
{
    struct Case { std::vector<std::int32_t> answers; float top; std::string logged; };
    const std::vector<Case> cases {
        { { 0, 0 }, -7.0f, "0" },         // a desktop build: no banner (a 0 is asked once more)
        { { 0, 100 }, 160.0f, "100" },    // the second answer counts
        { { 100 }, 160.0f, "100" },
        { { 180 }, 180.0f, "180" },
        { { 300 }, 220.0f, "300" },
    };
    for (const auto& c : cases)
    {
        BannerWorld w (c.answers);
        EXPECT_EQ (w.top(), c.top) << c.logged;
        EXPECT_EQ (w.logged (c.logged), 1) << c.logged;
        int asked = 0;
        for (const auto& call : w.mock->calls)
            asked += call.op == services::AdCall::Op::GetBannerHeight;
        EXPECT_EQ (asked, (int) c.answers.size()) << c.logged;
    }
}

// A banner that loads after the screen: the placeholder moves then, not before.
TEST (Banner, ABannerLoadedLaterMovesThePlaceholderThen)
{
    BannerWorld w ({ 0, 0 });
    EXPECT_EQ (w.top(), -7.0f);
    w.mock->integers = { 190 };
    services::Ad::Banner::OnBannerLoaded();
    EXPECT_EQ (w.top(), 190.0f);
    // Once the screen is gone, a banner event reaches nothing of it.
    w.eng.reset();
    w.mock->integers = { 200 };
    services::Ad::Banner::OnBannerLoaded();
    EXPECT_EQ (w.mock->integers.size(), 1u);
}

// The Chinese and Japanese screens draw their texts with real glyphs: the pause text, drawn again
// with its characters in the opposite order, gives another image (missing glyphs would all be the
// same box), and both have plenty of ink.
TEST (Locale, ChineseAndJapaneseTextsAreDrawnWithTheirGlyphs)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    TRAXELO_NEEDS (! ui::fallbackFontFamily().empty(), "a CJK font");
    for (const char* locale : { "zh_CN.UTF-8", "ja_JP.UTF-8" })
    {
        SCOPED_TRACE (locale);
        int differing = 0, ink = 0;
        runMainScreen ({ std::nullopt, std::nullopt, std::nullopt, locale }, [&] (engine::Engine& e) {
            auto* overlay = e.find ("PauseOverlay");
            auto* text = e.find ("PauseText");
            ASSERT_TRUE (overlay != nullptr && text != nullptr);
            ui::setAlpha (*overlay, 1.0f);
            auto* label = text->getComponent<ui::Label>();
            // Region of the text at 1280 x 720: the overlay's middle, below the pause icon.
            auto region = [] (const ui::RenderedImage& img, int x, int y) { return x > 200 && x < 1080 && y > 390 && y < 460 && img.at (x, y) != 0; };
            const auto a = ui::renderPixels (e, 1280, 720);
            const std::u32string chars = [&] {
                std::u32string out;
                const std::string& t = label->text();
                for (std::size_t i = 0; i < t.size();)
                {
                    const auto c = static_cast<unsigned char> (t[i]);
                    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                    char32_t v = n == 1 ? c : c & (0xFF >> (n + 1));
                    for (int k = 1; k < n; ++k)
                        v = (v << 6) | (static_cast<unsigned char> (t[i + static_cast<std::size_t> (k)]) & 0x3F);
                    out.push_back (v);
                    i += static_cast<std::size_t> (n);
                }
                return out;
            }();
            std::string reversed;
            for (auto it = chars.rbegin(); it != chars.rend(); ++it)
            {
                const char32_t v = *it;
                if (v < 0x80)
                    reversed += static_cast<char> (v);
                else if (v < 0x800)
                    reversed += { static_cast<char> (0xC0 | (v >> 6)), static_cast<char> (0x80 | (v & 0x3F)) };
                else if (v < 0x10000)
                    reversed += { static_cast<char> (0xE0 | (v >> 12)), static_cast<char> (0x80 | ((v >> 6) & 0x3F)), static_cast<char> (0x80 | (v & 0x3F)) };
                else
                    reversed += { static_cast<char> (0xF0 | (v >> 18)), static_cast<char> (0x80 | ((v >> 12) & 0x3F)),
                                  static_cast<char> (0x80 | ((v >> 6) & 0x3F)), static_cast<char> (0x80 | (v & 0x3F)) };
            }
            label->setText (reversed);
            const auto b = ui::renderPixels (e, 1280, 720);
            for (int y = 0; y < 720; ++y)
                for (int x = 0; x < 1280; ++x)
                {
                    differing += a.at (x, y) != b.at (x, y);
                    ink += region (a, x, y) && (a.at (x, y) & 0xffffffu) > 0xc0c0c0u;
                }
        });
        EXPECT_GT (differing, 500);
        EXPECT_GT (ink, 500);
    }
}
