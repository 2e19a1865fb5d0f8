#pragma once
// The spectrum grid: rows of small cells built at start from one template sprite, each row a
// frequency band of what the listener plays (the lowest band at the bottom). A band lights its
// cells from the left in proportion to its level, the last lit cell partly transparent. Levels
// rise at once and fall by 5 % a frame; while the performance is paused the grid stands still.
//
// The component sits on an object with a child "Visualizer_BG" (the frame) that holds the cell
// template "Visualizer_element". The cells are made in code (the engine has no object copy):
// each is a child of the frame with a copy of the template's sprite, anchored to the frame so
// that the cells tile it with a 1 % margin. Grid sizes are held to 1 … 100. A cell that is gone
// (destroyed by someone else) makes the grid log "error visual" and build itself afresh, once;
// when there is no template to build from, the cells that are left go on and no rebuild is tried
// again (never a rebuild every frame). Main thread only.
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <array>
#include <memory>
#include <vector>

namespace visualizer
{
class VisualizerCell;

class VisualizerInit final : public engine::Component
{
public:
    static constexpr int numSamples = 128;      // spectrum bins read per channel
    static constexpr int maxCells = 100;        // columns and rows at most

    engine::Colour C_down;                      // the first column's colour
    engine::Colour C_up;                        // the colour the columns shade toward
    float V_dark = 0.5f;                        // brightness of the darkest row, 0 … 1
    int V_xnum = 1;                             // columns: level steps per band
    int V_ynum = 10;                            // rows: frequency bands
    float V_mnog = 1.0f;                        // gain applied to the spectrum
    float V_max_freq = 0.75f;                   // share of the bins the bands cover, from the lowest
    engine::SceneObject* Obj_aud_list = nullptr;   // the grid runs only while this is set
    engine::SceneObject* Obj_to_clone = nullptr;   // the template "Visualizer_element"
    engine::SceneObject* Obj_frame = nullptr;      // the frame "Visualizer_BG"
    // The object carrying the preset bank: while its performance is paused the grid stands still.
    engine::SceneObject* Obj_timer = nullptr;

    bool isEnd = false;                         // set in a row once its partial cell is placed
    std::array<float, numSamples> numberleft {}, numberright {};   // this frame's spectra
    std::array<float, numSamples> total {};     // smoothed level per bin
    int V_sources_num = 0;                      // spectra summed this frame (0 or 1)

    // The cell at [row, column], nullptr when there is none (not built, or gone).
    engine::SceneObject* Obj_clone (int row, int column) const noexcept;
    int rows() const noexcept { return builtRows; }
    int columns() const noexcept { return builtColumns; }

    // Builds the grid from the template: V_xnum × V_ynum cells, hidden.
    void InitHorGrid();
    // Draws row `i` for a level 0 … 1: full cells up to the level, one partial cell, then empty.
    void VisHorGrid (int i, float V_value_sum);
    // (V_max − V_min) × V_n / V_n_max + V_min; V_min when V_n_max is 0.
    static float V_middle (float V_min, float V_max, int V_n, int V_n_max) noexcept;
    // Colours the built cells again from C_down, C_up and V_dark (after a theme change).
    void recolour();

    // The rules the grid draws by, for any size.
    // Band `band` of `bands` covers bins [first, end) of ⌊maxFreq × 128⌋ (maxFreq held to 0 … 1).
    struct Bins { int first = 0, end = 0; };
    static Bins bandBins (int band, int bands, float maxFreq) noexcept;
    // The alpha of column `j` of `columns` for level `v`; `isEnd` is set once the partial cell
    // is placed, and every cell after it is empty.
    static float columnAlpha (float v, int j, int columns, bool& isEnd) noexcept;
    // Row `y`'s brightness: `dark` in the outermost rows, 1 in the middle one(s), 1 for one row.
    static float rowBrightness (int y, int rows, float dark) noexcept;
    // The colour of the cell in column `x` of `columns` with brightness `b` (alpha without b).
    static engine::Colour cellColour (engine::Colour down, engine::Colour up, int x, int columns, float b) noexcept;

    void start() override;
    void update() override;

private:
    friend class VisualizerCell;
    // The cells of one build. A cell clears its slot when it dies; a fresh build has fresh slots,
    // so the cells of an old build can never clear a new one's.
    struct Cells
    {
        int columns = 0;
        std::vector<VisualizerCell*> slots;     // [row × columns + column]
    };
    std::shared_ptr<Cells> cells;
    int builtRows = 0, builtColumns = 0;
    bool broken = false;                        // no grid could be built: no rebuild is tried

    // The start routine: finds the frame and the template, builds the grid, hides the template.
    void build();
    // A cell is gone: logs it, drops what is left of the grid and builds it afresh, once.
    void rebuild();
    bool paused() const;
    VisualizerCell* slot (int row, int column) const noexcept;
};

// A grid cell's sprite: a copy of the template's, and the cell's slot in the grid, which it
// clears when its object is destroyed.
class VisualizerCell final : public engine::ui::Sprite
{
public:
    ~VisualizerCell() override;

private:
    friend class VisualizerInit;
    std::weak_ptr<VisualizerInit::Cells> grid;
    std::size_t index = 0;
};
} // namespace visualizer
