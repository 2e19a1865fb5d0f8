/*
 * Turns the listener's spectrum into the transparency of a grid of sprites. start builds the cells
 * from the template; each update then reads both channels, smooths them into `total`, averages the
 * bins of each row's band and passes the mean to VisHorGrid, which sets the alphas. Colours are
 * set when building and by recolour. The cells and the grid share a slot record: a dying cell
 * empties its slot, and drawing an empty slot can trigger a rebuild.
 */
#include "visualizer/visualizer_init.h"

#include "pads/preset_scr.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace visualizer
{
namespace ui = engine::ui;
using engine::Colour;
using engine::SceneObject;

namespace
{
constexpr const char* frameName = "Visualizer_BG";
constexpr const char* templateName = "Visualizer_element";

// A grid size held to 1 … 100, with a warning when it was outside.
int heldSize (int n, const char* field)
{
    const int held = std::clamp (n, 1, VisualizerInit::maxCells);
    if (held != n)
        engine::log().warning ("Visualizer: " + std::string (field) + " " + std::to_string (n) + " is outside 1 … "
                               + std::to_string (VisualizerInit::maxCells) + "; using " + std::to_string (held));
    return held;
}

// The template's sprite, copied into a cell (the art, its size and depth; not its anchors).
void copySprite (const ui::Sprite& from, ui::Sprite& to)
{
    to.atlas = from.atlas;
    to.setSprite (from.spriteName());
    to.type = from.type;
    to.fillDirection = from.fillDirection;
    to.fillAmount = from.fillAmount;
    to.invertFill = from.invertFill;
    to.fillOrigin = from.fillOrigin;
    to.fillSweep = from.fillSweep;
    to.borderScale = from.borderScale;
    to.depth = from.depth;
    to.colour = from.colour;
    to.setSize (from.width(), from.height());
    to.pivot = from.pivot;
}
} // namespace

VisualizerCell::~VisualizerCell()
{
    // The weak pointer lets a cell outlive its grid's record, and a cell never placed in a grid
    // has nothing to clear. The comparison with this leaves a slot alone that holds another cell.
    if (auto g = grid.lock(); g != nullptr && index < g->slots.size() && g->slots[index] == this)
        g->slots[index] = nullptr;
}

// ---- the rules -------------------------------------------------------------------------------

VisualizerInit::Bins VisualizerInit::bandBins (int band, int bands, float maxFreq) noexcept
{
    if (bands <= 0 || band < 0 || band >= bands)
        return {};
    // ⌊maxFreq × 128⌋ bins in `bands` bands of width w = bins / bands; the edges ⌊w × j⌋ are
    // worked out in integers, so that no edge lands one bin off by rounding.
    const float share = std::isfinite (maxFreq) ? std::clamp (maxFreq, 0.0f, 1.0f) : 0.0f;
    const long bins = (long) std::floor (share * (float) numSamples);
    // Each band ends where the next begins, so no bin is lost or counted twice. With maxFreq 0.75
    // there are 96 bins; 10 bands get [0, 9), [9, 19) and so on up to [86, 96). With more bands
    // than bins some come out empty, which update treats as level 0.
    return { (int) (bins * band / bands), (int) (bins * (band + 1) / bands) };
}

float VisualizerInit::columnAlpha (float v, int j, int columns, bool& isEnd) noexcept
{
    if (isEnd || columns <= 0)
        return 0.0f;
    const float n = (float) columns;
    if (v >= (float) (j + 1) / n)
        return 1.0f;
    isEnd = true;
    // Equal to v × (1 − j / n). At v = 0.6 with 4 columns, cells 0 and 1 are full, cell 2 gets 0.6
    // − 0.5 × 0.6 = 0.3 and cell 3 gets 0. The caller must clear isEnd before each row and take
    // the columns from 0 upward.
    return v - ((float) j / n) * v;
}

float VisualizerInit::rowBrightness (int y, int rows, float dark) noexcept
{
    // The rows' count takes the place of the columns' in the factor: the same factor when the two
    // are equal, and for any other grid it still runs from `dark` at the edges to 1 in the middle
    // instead of leaving that range (or dividing by zero with one column).
    if (rows <= 1)
        return 1.0f;
    const float d = std::clamp (dark, 0.0f, 1.0f);
    // The distance from the centre row as a share of the largest one. With dark 0.5, 5 rows get
    // 0.5, 0.75, 1, 0.75 and 0.5; with an even count no row lies on the centre, so 10 rows peak at
    // about 0.94.
    const float offCentre = (float) std::abs (rows - 1 - 2 * y) / (float) (rows - 1);
    return d + (1.0f - d) * (1.0f - std::min (offCentre, 1.0f));
}

Colour VisualizerInit::cellColour (Colour down, Colour up, int x, int columns, float b) noexcept
{
    // Divided by the count, not the count less one: 4 columns get t = 0, 0.25, 0.5 and 0.75, so
    // the last one stops short of `up`.
    const float t = columns > 0 ? (float) x / (float) columns : 0.0f;
    auto mix = [t] (float d, float u) { return d + t * (u - d); };
    return { b * mix (down.r, up.r), b * mix (down.g, up.g), b * mix (down.b, up.b), mix (down.a, up.a) };
}

float VisualizerInit::V_middle (float V_min, float V_max, int V_n, int V_n_max) noexcept
{
    if (V_n_max == 0)
        return V_min;
    return (V_max - V_min) * (float) V_n / (float) V_n_max + V_min;
}

// ---- the grid --------------------------------------------------------------------------------

VisualizerCell* VisualizerInit::slot (int row, int column) const noexcept
{
    // Checks against the built sizes, not V_ynum and V_xnum, which are public and may have changed
    // since the build.
    if (cells == nullptr || row < 0 || row >= builtRows || column < 0 || column >= builtColumns)
        return nullptr;
    return cells->slots[(std::size_t) (row * cells->columns + column)];
}

SceneObject* VisualizerInit::Obj_clone (int row, int column) const noexcept
{
    auto* c = slot (row, column);
    return c != nullptr ? &c->object() : nullptr;
}

void VisualizerInit::start()
{
    build();
}

void VisualizerInit::build()
{
    Obj_frame = object().find (frameName);
    Obj_to_clone = Obj_frame != nullptr ? Obj_frame->find (templateName) : nullptr;
    if (Obj_to_clone != nullptr && Obj_to_clone->isDestroyed())
        Obj_to_clone = nullptr;
    if (Obj_to_clone == nullptr)
        engine::log().warning ("Visualizer: no cell template \"" + std::string (frameName) + "/" + templateName + "\"; the spectrum shows nothing");
    InitHorGrid();
    if (Obj_to_clone != nullptr)
        Obj_to_clone->setActive (false);
    broken = builtRows == 0;
}

void VisualizerInit::InitHorGrid()
{
    V_xnum = heldSize (V_xnum, "V_xnum");
    V_ynum = heldSize (V_ynum, "V_ynum");
    // A fresh record, with the built sizes at 0 until the last cell is in place, so an early
    // return leaves a grid that slot reports as empty.
    cells = std::make_shared<Cells>();
    builtRows = builtColumns = 0;
    auto* model = Obj_to_clone != nullptr ? Obj_to_clone->getComponent<ui::Sprite>() : nullptr;
    if (Obj_frame == nullptr || model == nullptr)
        return;

    cells->columns = V_xnum;
    cells->slots.assign ((std::size_t) (V_xnum * V_ynum), nullptr);
    // The cells share 98 % of the frame, offset by 0.01: 10 columns are 0.098 wide, the first from
    // 0.01 to 0.108 and the last ending at 0.99.
    const float across = 0.98f / (float) V_xnum, up = 0.98f / (float) V_ynum;
    for (int x = 0; x < V_xnum; ++x)
        for (int y = 0; y < V_ynum; ++y)
        {
            auto& o = Obj_frame->createChild (std::string (templateName) + "_" + std::to_string (y) + "_" + std::to_string (x),
                                              Obj_to_clone->tag());
            o.localPosition = {};
            o.localScale = { 1.0f, 1.0f, 1.0f };
            auto& s = o.addComponent<VisualizerCell>();
            copySprite (*model, s);
            s.anchorUpdate = ui::AnchorUpdate::onStart;
            s.setAnchors (Obj_frame, across * (float) x + 0.01f, up * (float) y + 0.01f, across * (float) (x + 1) + 0.01f,
                          up * (float) (y + 1) + 0.01f);
            s.colour = cellColour (C_down, C_up, x, V_xnum, rowBrightness (y, V_ynum, V_dark));
            // Must follow the colour, which carries its own alpha and would otherwise undo the
            // hiding.
            s.setAlpha (0.0f);
            const auto index = (std::size_t) (y * V_xnum + x);
            s.grid = cells;
            s.index = index;
            cells->slots[index] = &s;
        }
    builtRows = V_ynum;
    builtColumns = V_xnum;
}

void VisualizerInit::recolour()
{
    for (int y = 0; y < builtRows; ++y)
    {
        const float b = rowBrightness (y, builtRows, V_dark);
        for (int x = 0; x < builtColumns; ++x)
            if (auto* s = slot (y, x))
            {
                const float a = s->alpha();
                s->colour = cellColour (C_down, C_up, x, builtColumns, b);
                s->setAlpha (a);
            }
    }
}

void VisualizerInit::rebuild()
{
    engine::log().info ("error visual");
    auto* frame = object().find (frameName);
    auto* model = frame != nullptr ? frame->find (templateName) : nullptr;
    // The template is checked before anything is destroyed, since build could not replace the old
    // cells without it.
    if (model == nullptr || model->isDestroyed() || model->getComponent<ui::Sprite>() == nullptr)
    {
        // Nothing to build from: keep the cells that are left, and do not try again.
        broken = true;
        engine::log().warning ("Visualizer: a cell is gone and there is no cell template to build the grid again");
        return;
    }
    if (cells != nullptr)
        for (auto* s : cells->slots)
            if (s != nullptr)
                s->object().destroy();
    build();
}

void VisualizerInit::VisHorGrid (int i, float V_value_sum)
{
    isEnd = false;
    const float v = V_value_sum > 0.0f ? V_value_sum : 0.0f;   // a level that is not a number is none
    for (int j = 0; j < V_xnum; ++j)
    {
        auto* cell = slot (i, j);
        if (cell == nullptr || cell->object().isDestroyed())
        {
            // Also reached when V_xnum or V_ynum was raised after the build, as slot finds no cell
            // there. The new cells start hidden, so the whole grid is drawn again only at the next
            // update.
            if (! broken && i >= 0 && i < V_ynum)
                rebuild();
            continue;
        }
        cell->setAlpha (columnAlpha (v, j, V_xnum, isEnd));
    }
}

bool VisualizerInit::paused() const
{
    if (engine::audio::AudioSystem::instance().listener().paused())
        return true;
    auto* bank = Obj_timer != nullptr ? Obj_timer->getComponent<pads::PresetScr>() : nullptr;
    return bank != nullptr && bank->pause;
}

void VisualizerInit::update()
{
    // While the performance is paused the grid keeps what it showed.
    if (paused())
        return;
    V_sources_num = 0;
    if (Obj_aud_list != nullptr)
    {
        V_sources_num = 1;
        auto& listener = engine::audio::AudioSystem::instance().listener();
        numberleft = listener.spectrum (0);
        numberright = listener.spectrum (1);
    }
    // Without Obj_aud_list the cells keep their last alphas; the return also keeps the division
    // below from meeting a zero.
    if (V_sources_num == 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = (float) (i + 1) * V_mnog * (numberleft[(std::size_t) i] + numberright[(std::size_t) i]) / (float) V_sources_num;
        auto& t = total[(std::size_t) i];
        // A fall never passes below the new value: from 1.0 with a = 0.97 the level drops to 0.95
        // and is raised to 0.97, while with a = 0.2 it stays at 0.95.
        if (t > a)
            t *= 0.95f;
        if (a > t)
            t = a;
    }

    for (int j = 0; j < V_ynum; ++j)
    {
        const auto [first, end] = bandBins (j, V_ynum, V_max_freq);
        float level = 0.0f;
        if (end > first)
        {
            for (int b = first; b < end; ++b)
                level += total[(std::size_t) b];
            level /= (float) (end - first);
        }
        // The mean can exceed 1, because the bins are not limited; the cap applies only to what is
        // drawn, and `total` falls from its full height.
        VisHorGrid (j, std::min (level, 1.0f));
    }
}
} // namespace visualizer
