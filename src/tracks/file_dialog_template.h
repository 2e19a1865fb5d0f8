#pragma once
// The file browser's template, as a screen editor would lay it out:
//
//   "FileDialog": Panel (alpha 0 until its first listing is laid out), TweenScale (0.2 s from
//                 0.01 to 1; played forward when it opens, in reverse when it closes), UIOpenFileDialog
//     "FileBackdrop"   full-screen shade (texture widget, button -> close)
//     "FileWindow"     the dialog's frame
//       "FileTitle1", "FileTitle2"   the two titles
//       "FileCancel"   close button
//       "FileList"     Panel with clipping, ScrollView (vertical)
//         "FileGrid"   Grid of the entries (one column)
//       "FileScroll"   the scroll bar (ProgressBar); child "FileScrollThumb" is the sprite whose
//                      colour follows the skin ("indic " / "indic green")
//
// An entry ("FileEntry" until the dialog names it by its path): texture widget, button,
// DragScrollView; child 0 "Label", child 1 "Icon" (sprite "icon-folder"). Main thread only.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "tracks/ui_open_file_dialog.h"

#include <memory>
#include <string>

namespace tracks
{
struct DialogArt
{
    std::shared_ptr<engine::ui::Atlas> atlas;       // the UI atlas (icons, scroll bar)
    std::shared_ptr<engine::ui::Texture> frame, entry, shade, close;
    std::string title1, title2;                     // the titles' texts
};

// The art of a theme folder ("orange", "green") under textures/ and the UI atlas.
DialogArt loadDialogArt (engine::Engine& engine, const std::string& theme);

// The entry template for this art.
EntryTemplate entryTemplate (const DialogArt& art);

// Creates a dialog as a root object of the current screen (the opener moves it under its root).
engine::SceneObject& buildFileDialog (engine::Engine& engine, const DialogArt& art);

// The dialog's panel depth: above the screen's overlays, below the pause overlay.
inline constexpr int fileDialogDepth = 45;
} // namespace tracks
