// The spectrum grid's rules (the band split, the column rule, the row brightness, the colours)
// as tables, and the grid built on a small tree: the cells and their anchors, the sizes held to
// 1 … 100, a row drawn, and a cell that goes missing.
#include "visualizer/visualizer_init.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace ui = engine::ui;
using engine::Colour;
using visualizer::VisualizerInit;

// With a share s the covered bins are floor(s × 128), and band j of n starts at floor(j × s × 128
// / n) and ends where band j + 1 starts. For band 3 of 10 at 0.75 that is 28.8 to 38.4, so bins 28
// up to but not including 38.
TEST (GridRules, TheBandSplit)
{
    // The end is exclusive, so first == end means the band has no bins.
    struct Case { int band, bands; float maxFreq; int first, end; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases {
        // The initial values: bins 0 … 95 in ten bands of nine or ten bins.
        { 0, 10, 0.75f, 0, 9 }, { 1, 10, 0.75f, 9, 19 }, { 2, 10, 0.75f, 19, 28 }, { 3, 10, 0.75f, 28, 38 },
        { 4, 10, 0.75f, 38, 48 }, { 5, 10, 0.75f, 48, 57 }, { 6, 10, 0.75f, 57, 67 }, { 7, 10, 0.75f, 67, 76 },
        { 8, 10, 0.75f, 76, 86 }, { 9, 10, 0.75f, 86, 96 },
        { 0, 1, 0.75f, 0, 96 },                                   // one band: all of them
        { 0, 100, 0.75f, 0, 0 }, { 1, 100, 0.75f, 0, 1 },         // more bands than bins: some have none
        { 99, 100, 0.75f, 95, 96 },
        { 9, 10, 1.0f, 115, 128 },                                // the whole spectrum
        { 9, 10, 1.5f, 115, 128 }, { 0, 3, 7.0f, 0, 42 },         // a share above 1 stays inside the bins
        { 0, 10, -0.5f, 0, 0 }, { 4, 10, nan, 0, 0 },             // no share: no bins
        { 0, 0, 0.75f, 0, 0 }, { 10, 10, 0.75f, 0, 0 }, { -1, 10, 0.75f, 0, 0 },
    };
    // The table's last line holds inputs that name no band at all: zero bands, a band equal to the
    // count, and a negative one. Each must give the empty range 0, 0.
    for (const auto& c : cases)
    {
        const auto b = VisualizerInit::bandBins (c.band, c.bands, c.maxFreq);
        EXPECT_EQ (b.first, c.first) << "band " << c.band << " of " << c.bands << " at " << c.maxFreq;
        EXPECT_EQ (b.end, c.end) << "band " << c.band << " of " << c.bands << " at " << c.maxFreq;
    }
    // For every size the bands tile the covered bins in order, without a gap or an overlap.
    for (int bands = 1; bands <= VisualizerInit::maxCells; ++bands)
        for (float share : { 0.75f, 0.3f, 1.0f })
        {
            // Carries the end of one band to the start of the next. Starting it at 0 also checks
            // that the first band begins at bin 0.
            int next = 0;
            for (int j = 0; j < bands; ++j)
            {
                const auto b = VisualizerInit::bandBins (j, bands, share);
                ASSERT_EQ (b.first, next) << j << " of " << bands;
                // Equality is allowed because a band may be empty: at a share of 0.3 there are 38
                // bins, so 100 bands cannot all have one.
                ASSERT_GE (b.end, b.first);
                next = b.end;
            }
            // The last band has to reach the end of the covered bins: 96 for 0.75, 38 for 0.3
            // (38.4 rounded down) and 128 for 1.0.
            EXPECT_EQ (next, (int) std::floor (share * 128.0f)) << bands;
        }
}

// Column j of n is full when the level reaches (j + 1) / n. The first column that is not full gets
// level − (j / n) × level, and the columns after it get 0.
TEST (GridRules, TheColumnRule)
{
    // The length of the alphas is also the number of columns in the row.
    struct Case { float level; std::vector<float> alphas; };
    const std::vector<Case> cases {
        { 0.45f, { 1, 0.3375f, 0, 0 } },       // full, partial (0.45 − 0.25 × 0.45), empty, empty
        { 0.25f, { 1, 0.1875f, 0, 0 } },       // exactly one step: the next cell is the partial one
        { 0.5f, { 1, 1, 0.25f, 0 } },
        { 0.9f, { 1, 1, 1, 0.225f } },
        { 1.0f, { 1, 1, 1, 1 } },              // 1 or more: the whole row is full
        { 1.7f, { 1, 1, 1, 1 } },
        { 0.0f, { 0, 0, 0, 0 } },              // silence: all dark
        { 0.3f, { 0.3f } },                    // one column: the level is the cell's alpha
        { 1.0f, { 1 } },
        { 0.05f, { 0.05f, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const int n = (int) c.alphas.size();
        // columnAlpha carries this flag from one column to the next, so the columns must be asked
        // in order from 0 and each row needs a flag that starts false. Once the partial cell has
        // been given out, the flag makes the remaining columns dark.
        bool isEnd = false;
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR (VisualizerInit::columnAlpha (c.level, j, n, isEnd), c.alphas[(std::size_t) j], 1e-6f)
                << "level " << c.level << ", column " << j << " of " << n;
        // A level of 1 or more fills every column and never reaches a partial cell, so the flag
        // stays false. Any lower level sets it, even 0, whose "partial" cell has alpha 0.
        EXPECT_EQ (isEnd, c.level < 1.0f) << c.level;
    }
}

// Brightness rises in a straight line from V_dark at the two outer rows to 1 in the middle. With
// ten rows there is no exact middle, so rows 4 and 5 both stop at 8/9 of the way: 0.3 + 0.7 × 8/9
// ≈ 0.922.
TEST (GridRules, TheRowBrightnessNeverLeavesItsRangeOrDividesByZero)
{
    struct Case { int y, rows; float dark, b; };
    const std::vector<Case> cases {
        { 0, 1, 0.3f, 1.0f },                                     // one row: full brightness
        { 0, 10, 0.3f, 0.3f }, { 9, 10, 0.3f, 0.3f },             // the outermost rows: V_dark
        { 4, 10, 0.3f, 0.3f + 0.7f * 8.0f / 9.0f }, { 5, 10, 0.3f, 0.3f + 0.7f * 8.0f / 9.0f },
        { 1, 3, 0.2f, 1.0f }, { 0, 3, 0.2f, 0.2f },               // an odd count has one middle row
        { 0, 2, 0.5f, 0.5f }, { 1, 2, 0.5f, 0.5f },
        { 0, 10, 1.5f, 1.0f }, { 0, 10, -1.0f, 0.0f },            // V_dark held to 0 … 1
    };
    for (const auto& c : cases)
        EXPECT_NEAR (VisualizerInit::rowBrightness (c.y, c.rows, c.dark), c.b, 1e-6f) << "row " << c.y << " of " << c.rows;
    // One row is the size where rows − 1 would be a zero divisor, so the sweep starts there. The
    // bounds are compared without a tolerance, so rounding may not push a row below V_dark or
    // above 1 either.
    for (int rows = 1; rows <= VisualizerInit::maxCells; ++rows)
        for (int y = 0; y < rows; ++y)
        {
            const float b = VisualizerInit::rowBrightness (y, rows, 0.25f);
            ASSERT_TRUE (std::isfinite (b));
            ASSERT_GE (b, 0.25f);
            ASSERT_LE (b, 1.0f);
        }
}

// The share of C_up is x / columns, not x / (columns − 1), so the last column never quite reaches
// C_up. For x = 3 of 4, red is 0.2 + 0.75 × 0.8 = 0.8 and alpha is 1 − 0.75 × 0.5 = 0.625.
TEST (GridRules, ColoursShadeAcrossTheColumnsAndVMiddle)
{
    const Colour down { 0.2f, 0.4f, 0.6f, 1.0f }, up { 1.0f, 0.0f, 0.6f, 0.5f };
    struct Case { int x, columns; float b; Colour c; };
    const std::vector<Case> cases {
        { 0, 4, 1.0f, down },                                      // the first column has C_down
        { 0, 4, 0.5f, { 0.1f, 0.2f, 0.3f, 1.0f } },                // brightness scales the colour, not the alpha
        { 3, 4, 1.0f, { 0.8f, 0.1f, 0.6f, 0.625f } },              // the last: 3/4 of the way to C_up
        { 2, 4, 0.5f, { 0.3f, 0.1f, 0.3f, 0.75f } },
    };
    for (const auto& c : cases)
    {
        const auto got = VisualizerInit::cellColour (down, up, c.x, c.columns, c.b);
        EXPECT_NEAR (got.r, c.c.r, 1e-6f) << c.x;
        EXPECT_NEAR (got.g, c.c.g, 1e-6f) << c.x;
        EXPECT_NEAR (got.b, c.c.b, 1e-6f) << c.x;
        EXPECT_NEAR (got.a, c.c.a, 1e-6f) << c.x;
    }

    // V_middle is min + (max − min) × n / nMax. It works with min above max, and it runs on past
    // max when n exceeds nMax: 1 + 2 × 4/2 = 5. With nMax at 0 it returns min instead of dividing.
    struct Middle { float min, max; int n, nMax; float v; };
    for (const auto& m : std::vector<Middle> { { 0, 10, 5, 10, 5 }, { 2, 4, 1, 4, 2.5f }, { 10, 0, 3, 6, 5 },
                                               { 1, 3, 4, 2, 5 }, { 1, 3, 2, 0, 1 } })
        EXPECT_FLOAT_EQ (VisualizerInit::V_middle (m.min, m.max, m.n, m.nMax), m.v) << m.n << " of " << m.nMax;
}

// A small tree: "Visualizer" with the frame "Visualizer_BG" (400 × 100) and its cell template.
struct Grid : ::testing::Test
{
    // A lambda fills the config because the engine is built in the member's initialiser, before
    // SetUp runs. Each test gets its own fixture object, and so its own engine and tree.
    engine::Engine e { [] {
        engine::EngineConfig c;
        c.memorySettings = true;
        c.logToFile = false;
        return c;
    }() };
    // These three pointers only refer to things in the engine's tree. After a test destroys the
    // template, cellTemplate must not be used again.
    engine::SceneObject* frame = nullptr;
    engine::SceneObject* cellTemplate = nullptr;
    VisualizerInit* grid = nullptr;

    void SetUp() override
    {
        ui::setScreenSize (e, 1920, 1080);
        auto& root = e.createObject ("UI Root");
        root.addComponent<ui::UiRoot>();
        auto& vis = root.createChild ("Visualizer");
        vis.addComponent<ui::Widget>().setSize (400, 100);
        frame = &vis.createChild ("Visualizer_BG");
        frame->addComponent<ui::Widget>().setSize (400, 100);
        // The tag, sprite name, depth and zero alpha set here are what the clones are later
        // checked against, so changing them means changing the expectations in the first grid
        // test.
        cellTemplate = &frame->createChild ("Visualizer_element", "cells");
        auto& s = cellTemplate->addComponent<ui::Sprite>();
        s.setSprite ("cell");
        s.setSize (16, 16);
        s.depth = 7;
        s.setAlpha (0.0f);
        // The values below are set after the component is added but before any tick. The grid is
        // built during the first frame, so a test can still change the tree or the sizes before it
        // calls frames().
        grid = &vis.addComponent<VisualizerInit>();
        grid->C_down = { 1.0f, 0.5f, 0.0f, 1.0f };
        grid->C_up = { 1.0f, 1.0f, 1.0f, 1.0f };
        grid->V_dark = 0.5f;
        grid->V_xnum = 4;
        grid->V_ynum = 3;
    }
    void frames (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            e.tick (1.0 / 60.0);
    }
    // Gives null for a cell that is gone, so callers can tell a missing cell from a dark one.
    ui::Sprite* sprite (int row, int column) const
    {
        auto* o = grid->Obj_clone (row, column);
        return o != nullptr ? o->getComponent<ui::Sprite>() : nullptr;
    }
    std::vector<float> rowAlphas (int row) const
    {
        // A missing cell is recorded as −1, a value no drawn cell has, so one vector comparison
        // checks both the alphas and which cells exist.
        std::vector<float> a;
        for (int x = 0; x < grid->columns(); ++x)
            a.push_back (sprite (row, x) != nullptr ? sprite (row, x)->alpha() : -1.0f);
        return a;
    }
};

TEST_F (Grid, StartBuildsHiddenCellsThatTileTheFrame)
{
    frames (2);
    ASSERT_EQ (grid->rows(), 3);
    ASSERT_EQ (grid->columns(), 4);
    EXPECT_EQ (grid->Obj_frame, frame);
    EXPECT_EQ (grid->Obj_to_clone, cellTemplate);
    EXPECT_FALSE (cellTemplate->activeSelf());
    // The template stays in the frame as an inactive child beside the 3 × 4 clones, hence the
    // extra 1.
    EXPECT_EQ (frame->childCount(), 1u + 12u);
    std::set<engine::SceneObject*> distinct;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            auto* s = sprite (y, x);
            ASSERT_NE (s, nullptr);
            // Collecting the objects in a set shows that no two grid positions share one clone.
            distinct.insert (&s->object());
            EXPECT_EQ (s->object().parent(), frame);
            EXPECT_EQ (s->object().tag(), "cells");
            EXPECT_TRUE (s->object().activeSelf());
            EXPECT_EQ (s->spriteName(), "cell");
            EXPECT_EQ (s->depth, 7);
            EXPECT_EQ (s->alpha(), 0.0f);
            EXPECT_EQ (s->anchorUpdate, ui::AnchorUpdate::onStart);
            EXPECT_EQ (s->leftAnchor.target, frame);
            // The cells share the middle 98 % of the frame, after a 1 % margin. Column 1 of 4 runs
            // from 0.255 to 0.5, which is 102 to 200 units of the 400. Row 0 is the lowest row, as
            // its bottom anchor is 0.01.
            EXPECT_FLOAT_EQ (s->leftAnchor.relative, 0.98f / 4 * x + 0.01f);
            EXPECT_FLOAT_EQ (s->rightAnchor.relative, 0.98f / 4 * (x + 1) + 0.01f);
            EXPECT_FLOAT_EQ (s->bottomAnchor.relative, 0.98f / 3 * y + 0.01f);
            EXPECT_FLOAT_EQ (s->topAnchor.relative, 0.98f / 3 * (y + 1) + 0.01f);
            // Only red, green and blue are compared. The shaded colour has alpha 1 here, while a
            // newly built cell must stay at alpha 0 until a row is drawn.
            const auto c = VisualizerInit::cellColour (grid->C_down, grid->C_up, x, 4, VisualizerInit::rowBrightness (y, 3, 0.5f));
            EXPECT_FLOAT_EQ (s->colour.r, c.r);
            EXPECT_FLOAT_EQ (s->colour.g, c.g);
            EXPECT_FLOAT_EQ (s->colour.b, c.b);
        }
    EXPECT_EQ (distinct.size(), 12u);
    // Laid out: the cells tile the frame (400 × 100 units) with a 1 % margin and no gaps.
    const auto f = frame->getComponent<ui::Widget>()->worldBounds();
    const auto first = sprite (0, 0)->worldBounds(), last = sprite (2, 3)->worldBounds();
    // 1 % of the frame is 4 units across its width of 400 but only 1 unit up its height of 100.
    EXPECT_NEAR (first.xMin - f.xMin, 4.0f, 0.01f);
    EXPECT_NEAR (first.yMin - f.yMin, 1.0f, 0.01f);
    EXPECT_NEAR (f.xMax - last.xMax, 4.0f, 0.01f);
    EXPECT_NEAR (f.yMax - last.yMax, 1.0f, 0.01f);
    EXPECT_NEAR (sprite (0, 1)->worldBounds().xMin, first.xMax, 0.01f);
    EXPECT_NEAR (sprite (1, 0)->worldBounds().yMin, first.yMax, 0.01f);
    // Without a listener link the grid runs no spectrum: it stays as built.
    frames (5);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ (rowAlphas (y), std::vector<float> (4, 0.0f));
}

TEST_F (Grid, SizesAreHeldToOneToAHundred)
{
    frames();
    struct Case { int xnum, ynum, columns, rows; bool warned; };
    for (const auto& c : std::vector<Case> { { 0, 10, 1, 10, true }, { -3, 0, 1, 1, true }, { 150, 101, 100, 100, true },
                                             { 100, 1, 100, 1, false } })
    {
        // A new capture for each case keeps a warning from an earlier case out of this one's
        // check.
        testsupport::LogCapture log;
        grid->V_xnum = c.xnum;
        grid->V_ynum = c.ynum;
        // InitHorGrid can be called again on a running grid. It replaces the cells and writes the
        // limited sizes back to V_xnum and V_ynum.
        grid->InitHorGrid();
        EXPECT_EQ (grid->columns(), c.columns) << c.xnum;
        EXPECT_EQ (grid->rows(), c.rows) << c.ynum;
        EXPECT_EQ (grid->V_xnum, c.columns);
        EXPECT_EQ (grid->V_ynum, c.rows);
        EXPECT_NE (grid->Obj_clone (c.rows - 1, c.columns - 1), nullptr);
        EXPECT_EQ (log.contains ("is outside 1 … 100", engine::LogLevel::warning), c.warned) << c.xnum << " × " << c.ynum;
    }
}

TEST_F (Grid, ARowShowsFullCellsAPartialOneThenEmptyOnes)
{
    frames();
    grid->VisHorGrid (1, 0.45f);
    // The comparison is exact, so the expected value is written as the same float expression the
    // column rule uses and not as a rounded 0.3375.
    EXPECT_EQ (rowAlphas (1), (std::vector<float> { 1.0f, 0.45f - 0.25f * 0.45f, 0.0f, 0.0f }));
    EXPECT_TRUE (grid->isEnd);
    EXPECT_EQ (rowAlphas (0), std::vector<float> (4, 0.0f));      // the other rows are untouched
    // The previous draw left isEnd true. Full cells in this one show that the flag is reset at the
    // start of each row.
    grid->VisHorGrid (1, 0.9f);
    EXPECT_EQ (rowAlphas (1), (std::vector<float> { 1.0f, 1.0f, 1.0f, 0.9f - 0.75f * 0.9f }));
    grid->VisHorGrid (2, 1.0f);
    EXPECT_EQ (rowAlphas (2), std::vector<float> (4, 1.0f));
    EXPECT_FALSE (grid->isEnd);
    grid->VisHorGrid (2, std::numeric_limits<float>::quiet_NaN());  // not a level: dark
    EXPECT_EQ (rowAlphas (2), std::vector<float> (4, 0.0f));
}

TEST_F (Grid, AMissingCellRebuildsTheGridOnce)
{
    frames();
    testsupport::LogCapture log;
    auto* lost = grid->Obj_clone (1, 2);
    // Kept to compare with the cell at the same place after the rebuild. No frame ends between the
    // two, so the old object is still there and its address cannot have been reused.
    auto* kept = grid->Obj_clone (0, 0);
    lost->destroy();
    frames();                                   // destruction takes effect at the frame's end
    EXPECT_EQ (grid->Obj_clone (1, 2), nullptr);
    grid->VisHorGrid (1, 1.0f);
    EXPECT_EQ (log.count ("error visual"), 1u);
    // A fresh grid, drawn from the next column on; the old cells go at the end of the frame.
    EXPECT_NE (grid->Obj_clone (0, 0), kept);
    // Columns 0 and 1 were drawn on the old cells, and column 2 found its cell missing and caused
    // the rebuild. Only column 3 was then drawn on the new cells, which start at alpha 0.
    EXPECT_EQ (rowAlphas (1), (std::vector<float> { 0.0f, 0.0f, 0.0f, 1.0f }));
    frames();
    EXPECT_EQ (frame->childCount(), 1u + 12u);
    // The 300 further draws must find every cell in place and log nothing more. At 0.6 the cells
    // are full, full, 0.6 − 0.5 × 0.6 = 0.3 and dark.
    for (int i = 0; i < 100; ++i)
        for (int y = 0; y < 3; ++y)
            grid->VisHorGrid (y, 0.6f);
    EXPECT_EQ (log.count ("error visual"), 1u);
    EXPECT_EQ (rowAlphas (2), (std::vector<float> { 1.0f, 1.0f, 0.6f - 0.5f * 0.6f, 0.0f }));
}

TEST_F (Grid, WithoutATemplateTheRestOfTheGridGoesOnAndNoRebuildIsTried)
{
    frames();
    testsupport::LogCapture log;
    cellTemplate->destroy();
    grid->Obj_clone (0, 1)->destroy();
    frames();
    // A frame follows each draw, so a rebuild that was attempted late would show up in the logs or
    // in the child count. Both messages must appear once over all 50 draws.
    for (int i = 0; i < 50; ++i)
    {
        grid->VisHorGrid (0, 1.0f);
        frames();
    }
    EXPECT_EQ (log.count ("error visual"), 1u);
    EXPECT_EQ (log.count ("no cell template to build the grid again", engine::LogLevel::warning), 1u);
    // The −1 marks the destroyed cell. The columns after it are still drawn, because a failed
    // rebuild keeps the existing cells.
    EXPECT_EQ (rowAlphas (0), (std::vector<float> { 1.0f, -1.0f, 1.0f, 1.0f }));
    // The frame had 13 children, the template and 12 cells, and lost the template and one cell.
    EXPECT_EQ (frame->childCount(), 11u);
}

TEST_F (Grid, NoTemplateAtStartBuildsNothingAndTriesNoRebuild)
{
    cellTemplate->destroy();
    // The capture has to exist before the first frame, or a warning logged while the grid starts
    // would be missed.
    testsupport::LogCapture log;
    frames (3);
    EXPECT_EQ (grid->rows(), 0);
    // With zero rows, row 0 is outside the grid. Drawing it must do nothing, and must not be taken
    // for a missing cell, which would log "error visual".
    for (int i = 0; i < 20; ++i)
        grid->VisHorGrid (0, 1.0f);
    EXPECT_EQ (log.count ("error visual"), 0u);
    EXPECT_EQ (log.count ("no cell template", engine::LogLevel::warning), 1u);
}
} // namespace
