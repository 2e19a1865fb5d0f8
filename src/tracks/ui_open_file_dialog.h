#pragma once
// UIOpenFileDialog: the modal file browser in which the user walks the folders of the device's
// storage and picks one MP3 or WAV file. A user track pad creates it from its template when it
// needs a file, tells it which setting to clear when it closes (`loadername`) and appends its
// callback to `onFileSelected`.
//
// It shows one folder at a time as a scrollable list: the up entry "..", the visible sub-folders,
// then the playable files (folders and files each sorted by name). Each entry's object is named
// with its target path, which is what a click reads back. Clicking a folder lists it; clicking a
// file stores its path in `filePath`, runs the callbacks and closes the dialog. While it is open
// the back key closes it.
//
// Browsing stays inside the top folder (the first storage root that exists): the up entry is
// shown only below it, so going up stops there. A folder that cannot be listed (gone, unreadable,
// an I/O error) is replaced by its parent, up to the top; a top folder that cannot be listed
// shows an empty list. Entries that cannot be examined (dangling links, link loops) are skipped;
// only regular files and folders are listed.
//
// Lifecycle: created -> started (styled, back action pushed, top folder listed) -> listings ->
// closed (cancel button, backdrop, back key or a file pick; a second close does nothing) -> its
// scale tween runs backwards -> destroyed when the tween ends. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tracks
{
// The largest sound file the browser lists, in bytes.
inline constexpr std::uintmax_t maxTrackBytes = 38'000'000;

// The parent folder's path, with a trailing separator ('/' or '\\'); a trailing separator of the
// input is ignored; a path without a separator is returned unchanged.
std::string UpFolder (const std::string& str_input);
// The characters after the last separator (empty if the path ends with one). `isFolder` has no
// effect.
std::string FolderName (const std::string& Path, bool isFolder);
// The last three characters of the path (the whole path if it is shorter); no test for a dot.
std::string GetPostfixByPath (const std::string& path);
// Whether the browser lists a file of this path and size: it ends in exactly "mp3" or "wav" and
// holds at most maxTrackBytes.
bool isPlayableName (const std::string& path, std::uintmax_t size);
// The path without its trailing separators ("/" becomes "").
std::string withoutTrailingSeparators (const std::string& path);

// One folder's content as the browser shows it.
struct FolderListing
{
    bool ok = false;
    std::string error;                  // why the folder could not be listed
    std::vector<std::string> folders;   // full paths of the visible sub-folders, sorted by name
    std::vector<std::string> files;     // full paths of the playable files, sorted by name
};
FolderListing listFolder (const std::string& path);

// The entry template: a button with child 0 the label "Label", child 1 the icon sprite (the folder
// icon by default) and a DragScrollView; made as a root object of the current screen.
using EntryTemplate = std::function<engine::SceneObject& (engine::Engine&)>;

class UIOpenFileDialog final : public engine::Component
{
public:
    engine::SceneObject* ui_grid = nullptr;         // holds the entries; its parent carries the scroll view
    engine::SceneObject* title1 = nullptr;
    engine::SceneObject* title2 = nullptr;
    EntryTemplate fileItem_prefab;
    engine::SceneObject* scroll_bar = nullptr;
    engine::SceneObject* mCancel = nullptr;         // may be absent
    engine::SceneObject* mBackgroud = nullptr;      // full-screen backdrop with a texture widget
    engine::ui::CallbackList onFileSelected;
    std::string filePath;                           // the picked file; empty until one is picked
    engine::SceneObject* SliderBarForeground = nullptr;
    std::string loadername;                         // setting set to 0 when the dialog closes
    engine::ui::ScrollView* scrollView = nullptr;
    int doAlpha = 0;                                // layout countdown after a listing

    void DirLoad (const std::string& scr_path);
    std::string SearchRootPath() const;
    void ClearScrollView();
    void OnCancel();
    void Close() { OnCancel(); }

    bool isClosing() const noexcept { return closing; }
    // The entries of the current listing, in list order (up entry first).
    const std::vector<engine::SceneObject*>& entries() const noexcept { return listed; }

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    engine::SceneObject& addEntry (const std::string& target, const std::string& text, const std::string& icon);
    void pickFile (const engine::SceneObject& entry);
    void style (engine::SceneObject* labelObject);

    std::shared_ptr<int> alive = std::make_shared<int> (0);     // the back action's owner
    std::vector<engine::SceneObject*> listed;
    bool closing = false;
};
} // namespace tracks
