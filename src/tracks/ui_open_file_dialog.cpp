/*
 * Lists one folder at a time in a scroll view and hands a chosen sound file to the callbacks. The
 * free functions treat paths as plain text and read a folder into sorted lists; the dialog turns
 * those lists into clickable entries. start wires the buttons and loads the top folder, a click on
 * a folder runs DirLoad again, and update finishes the layout. A picked file, the cancel button,
 * the backdrop and the back key end in OnCancel, where `closing` shuts out later clicks.
 */
#include "tracks/ui_open_file_dialog.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "shell/back_button.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tracks
{
namespace fs = std::filesystem;
namespace ui = engine::ui;

namespace
{
bool isSeparator (char c) { return c == '/' || c == '\\'; }

// Folders and files in the order a person reads them: case-insensitively by name, then bytewise.
bool byName (const std::string& a, const std::string& b)
{
    const auto na = FolderName (a, false), nb = FolderName (b, false);
    // The unsigned char parameter matters: std::tolower is undefined for most negative values,
    // which a plain char can hold. "Beat" sorts after "alpha" although 'B' is the smaller byte;
    // "A" and "a" tie, so the bytes put "A" first.
    const auto lower = [] (unsigned char c) { return (char) std::tolower (c); };
    std::string la (na.size(), ' '), lb (nb.size(), ' ');
    std::transform (na.begin(), na.end(), la.begin(), lower);
    std::transform (nb.begin(), nb.end(), lb.begin(), lower);
    return la != lb ? la < lb : na < nb;
}

// `path` lies strictly inside `top` (both compared without trailing separators).
bool strictlyInside (const std::string& path, const std::string& top)
{
    // The separator test keeps siblings out: with top "/sd/", cut to "/sd", the path "/sd/a" has
    // '/' at index 3 and passes, while "/sdcard" has 'c' there and fails. The size test comes
    // first, so the index is valid.
    const auto p = withoutTrailingSeparators (path), t = withoutTrailingSeparators (top);
    return p.size() > t.size() && p.compare (0, t.size(), t) == 0 && isSeparator (p[t.size()]);
}

bool samePath (const std::string& a, const std::string& b)
{
    return withoutTrailingSeparators (a) == withoutTrailingSeparators (b);
}

constexpr float entryFontSize = 40.0f;

ui::Button& buttonOf (engine::SceneObject& o)
{
    if (auto* b = o.getComponent<ui::Button>())
        return *b;
    return ui::addButton (o);
}
} // namespace

std::string UpFolder (const std::string& str_input)
{
    std::string result, segment;
    bool found = false;
    // Stopping one short of the end is what ignores a trailing separator. A segment joins the
    // result only once its separator is met, so the last name is dropped: "/sd/a/b" and "/sd/a/b/"
    // both give "/sd/a/". "/" comes back unchanged.
    for (std::size_t i = 0; i + 1 < str_input.size(); ++i)
    {
        segment += str_input[i];
        if (isSeparator (str_input[i]))
        {
            result += segment;
            segment.clear();
            found = true;
        }
    }
    return found ? result : str_input;
}

std::string FolderName (const std::string& Path, bool)
{
    const auto at = Path.find_last_of ("/\\");
    return at == std::string::npos ? Path : Path.substr (at + 1);
}

std::string GetPostfixByPath (const std::string& path)
{
    return path.size() <= 3 ? path : path.substr (path.size() - 3);
}

bool isPlayableName (const std::string& path, std::uintmax_t size)
{
    const auto ext = GetPostfixByPath (path);
    return (ext == "mp3" || ext == "wav") && size <= maxTrackBytes;
}

std::string withoutTrailingSeparators (const std::string& path)
{
    auto end = path.size();
    while (end > 0 && isSeparator (path[end - 1]))
        --end;
    return path.substr (0, end);
}

FolderListing listFolder (const std::string& path)
{
    FolderListing out;
    std::error_code ec;
    fs::directory_iterator it (fs::path (path), fs::directory_options::none, ec);
    if (ec)
    {
        out.error = ec.message();
        return out;
    }
    // A failed increment can leave the iterator at the end, so that the body is not entered again;
    // that is why ec is tested once more after the loop.
    for (const fs::directory_iterator end; it != end; it.increment (ec))
    {
        if (ec)
            break;
        const auto& entry = *it;
        const std::string name = entry.path().filename().string();
        const std::string full = (fs::path (path) / name).string();
        // Each entry has its own error code, so that one bad entry is skipped without failing the
        // whole listing.
        std::error_code sec;
        // Follows links: a dangling link or a loop of links fails here and is skipped.
        const auto st = fs::status (entry.path(), sec);
        if (sec)
            continue;
        if (fs::is_directory (st))
        {
            if (! name.empty() && name[0] != '.')
                out.folders.push_back (full);
        }
        else if (fs::is_regular_file (st))
        {
            const auto size = fs::file_size (entry.path(), sec);
            if (! sec && isPlayableName (full, size))
                out.files.push_back (full);
        }
        // FIFOs, sockets and devices are never listed: opening one could block or do harm.
    }
    if (ec)
    {
        // An incomplete walk counts as a failure: the partial lists are dropped, so a result that
        // is not ok carries no entries and DirLoad moves to the parent.
        out.error = ec.message();
        out.folders.clear();
        out.files.clear();
        return out;
    }
    std::sort (out.folders.begin(), out.folders.end(), byName);
    std::sort (out.files.begin(), out.files.end(), byName);
    out.ok = true;
    return out;
}

// ---- the dialog --------------------------------------------------------------------------------

std::string UIOpenFileDialog::SearchRootPath() const
{
    // A root that cannot be examined gives false here, and the loop goes on to the next one. The
    // result ends with a separator; the fallback is not tested for existence, so DirLoad finds
    // that out when listing.
    std::error_code ec;
    for (const auto& root : engine().app().storageRoots)
        if (fs::is_directory (root, ec))
        {
            auto s = root.string();
            if (s.empty() || ! isSeparator (s.back()))
                s += '/';
            return s;
        }
    // No storage root: the user's music folder.
    const char* home = std::getenv ("HOME");
    return std::string (home != nullptr ? home : "") + "/Music/";
}

void UIOpenFileDialog::style (engine::SceneObject* labelObject)
{
    if (labelObject == nullptr)
        return;
    if (auto* l = labelObject->getComponent<ui::Label>())
    {
        l->spacingX = 3.0f;
        l->font = "Arial";
        l->fontSize = static_cast<int> (entryFontSize);
        l->bold = true;
    }
}

void UIOpenFileDialog::start()
{
    style (title1);
    style (title2);
    // Must be known before DirLoad below, since addEntry gives this pointer to the entry's drag
    // component.
    if (ui_grid != nullptr && ui_grid->parent() != nullptr)
        scrollView = ui_grid->parent()->getComponent<ui::ScrollView>();
    if (scroll_bar != nullptr)
        if (auto* w = ui::widgetOf (*scroll_bar))
            w->depth = 10;
    if (mBackgroud != nullptr)
        if (auto* t = mBackgroud->getComponent<ui::TextureWidget>())
            t->stretchTo (ui::uiRoot (engine()));
    for (auto* b : { mCancel, mBackgroud })
        if (b != nullptr)
        {
            auto* button = b->getComponent<ui::Button>();
            if (button == nullptr)
                button = &ui::addButton (*b);
            button->clickActions.add ([this] { OnCancel(); }, this);
        }
    // The action is registered with `alive`, which onDestroy resets; OnCancel takes the action off
    // again when the dialog closes.
    shell::BackButton::AddAction ([this] { OnCancel(); }, alive);
    if (SliderBarForeground != nullptr)
        if (auto* s = SliderBarForeground->getComponent<ui::Sprite>())
            s->setSprite (engine().settings().getInt ("skin") == 1 ? "indic green" : "indic ");
    DirLoad (SearchRootPath());
    object().localPosition = { 0.0f, 50.0f, 0.0f };
    if (auto* grow = object().getComponent<ui::TweenScale>())
    {
        grow->resetToBeginning();
        grow->playForward();
    }
}

void UIOpenFileDialog::ClearScrollView()
{
    if (ui_grid != nullptr)
        for (auto* k : ui_grid->children())
            k->destroy();
    listed.clear();
}

engine::SceneObject& UIOpenFileDialog::addEntry (const std::string& target, const std::string& text, const std::string& icon)
{
    auto& e = fileItem_prefab (engine());
    // The name is the entry's data: the click handlers read the path back from it, so renaming an
    // entry changes what it opens.
    e.setName (target);
    if (ui_grid != nullptr)
        e.setParent (ui_grid);
    e.localPosition = {};
    e.localScale = { 1.0f, 1.0f, 1.0f };
    if (auto* label = e.child (0))
    {
        style (label);
        if (auto* l = label->getComponent<ui::Label>())
            l->setText (text);
    }
    if (! icon.empty())
        if (auto* iconObject = e.child (1))
            if (auto* s = iconObject->getComponent<ui::Sprite>())
                s->setSprite (icon);
    if (auto* drag = e.getComponentInChildren<ui::DragScrollView>())
        drag->scrollView = scrollView;
    listed.push_back (&e);
    return e;
}

void UIOpenFileDialog::DirLoad (const std::string& scr_path)
{
    ClearScrollView();
    if (! fileItem_prefab)
        return;
    const std::string top = SearchRootPath();
    std::string folder = scr_path;
    FolderListing listing = listFolder (folder);
    // A folder that cannot be listed gives way to its parent, never above the top folder.
    while (! listing.ok)
    {
        engine::log().warning ("File browser: cannot list " + folder + ": " + listing.error);
        // Each step up shortens the path, so the loop ends: with top "/sd/", an unlistable
        // "/sd/a/b" leads to "/sd/a/" and then "/sd/", where this test stops it. A path outside
        // the top is not climbed at all.
        if (! strictlyInside (folder, top))
        {
            engine::log().warning ("File browser: the list stays empty");
            break;
        }
        folder = UpFolder (folder);
        listing = listFolder (folder);
    }

    const std::string up = UpFolder (folder);
    // At the top "/sd/" the parent "/" differs from the folder, but "/sd/" is not strictly inside
    // itself, so no ".." entry appears.
    if (listing.ok && up != folder && ! samePath (folder, top) && strictlyInside (folder, top))
    {
        engine::log().info (up);
        auto& e = addEntry (up, "..", "icon-up");
        auto* entry = &e;
        buttonOf (e).clickActions.add ([this, entry] {
            if (! closing)
                DirLoad (entry->name());
        });
    }
    for (const auto& path : listing.folders)
    {
        auto& e = addEntry (path, FolderName (path, true), {});
        auto* entry = &e;
        buttonOf (e).clickActions.add ([this, entry] {
            if (! closing)
                DirLoad (entry->name());
        });
    }
    for (const auto& path : listing.files)
    {
        auto& e = addEntry (path, FolderName (path, false), "icon-file");
        auto* entry = &e;
        buttonOf (e).clickActions.add ([this, entry] { pickFile (*entry); });
    }
    doAlpha = 1;
}

void UIOpenFileDialog::pickFile (const engine::SceneObject& entry)
{
    if (closing)
        return;
    // The path is stored before the callbacks run so that they can read it. Closing comes last, so
    // the `loadername` setting is cleared after them; if a callback has already closed the dialog,
    // OnCancel returns at once.
    filePath = entry.name();
    onFileSelected();
    OnCancel();
}

void UIOpenFileDialog::update()
{
    // DirLoad sets 1, the next update makes it 2, and the one after lays out the grid, resets the
    // scrolling and makes the panel opaque. A new listing in between starts the count again.
    if (doAlpha == 1)
        doAlpha = 2;
    else if (doAlpha == 2)
    {
        if (ui_grid != nullptr)
            if (auto* g = ui_grid->getComponent<ui::Grid>())
                g->reposition();
        if (scrollView != nullptr)
        {
            scrollView->resetPosition();
            scrollView->updateScrollbars();
        }
        if (auto* panel = object().getComponent<ui::Panel>())
            panel->setAlpha (1.0f);
        doAlpha = 0;
    }
}

void UIOpenFileDialog::OnCancel()
{
    // A second close (the back key during the shrink, a second click) would pop a back action
    // that is not the dialog's, the quit action below it among them.
    if (closing)
        return;
    closing = true;
    auto* shrink = object().getComponent<ui::TweenScale>();
    // Added only when closing: start plays the same tween forwards, and a handler present then
    // could destroy the dialog once it had opened.
    if (shrink != nullptr)
        shrink->onFinished.add ([this] { object().destroy(); }, this);
    shell::BackButton::RemoveLastAction();
    if (! loadername.empty())
        engine().settings().setInt (loadername, 0);
    if (shrink != nullptr)
        shrink->playReverse();
    else
        object().destroy();
}

void UIOpenFileDialog::onDestroy()
{
    alive.reset();
}
} // namespace tracks
