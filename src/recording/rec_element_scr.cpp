/*
 * Runs one list row as a small player around the row's voice. A press stops a playing voice,
 * resumes a clip kept from earlier, or starts a task that loads the file named in the settings for
 * the row's slot. The frame update then copies the voice's state to the slider and button, and
 * user movement of the slider travels the other way as a seek. Flags separate the row's own slider
 * moves from the user's, and a stop by hand from a recording that ran out.
 */
#include "recording/rec_element_scr.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "shell/app_analyti.h"
#include "recording/names.h"
#include "recording/rec_panel_scr.h"
#include "recording/slots.h"

#include <algorithm>
#include <filesystem>

namespace recording
{
namespace
{
// A voice that is playing shows the slider at its end for the last 25 ms.
constexpr double endWindow = 0.025;
// Above this slider value a press starts the recording again from zero.
constexpr float atEnd = 0.999f;

void reportPlayFunnel()
{
    // The play step is reported only when earlier steps have already left more than one entry in
    // the record.
    if (App_Analyti::dataRecord.size() <= 1)
        return;
    App_Analyti::dataRecord["PlayPlay"] = "play";
    engine::log().info ("funel lenght= " + std::to_string (App_Analyti::dataRecord.size()));
    App_Analyti::InsertFunel ("RecordStopPlay");
}
} // namespace

void stopAllRowVoices (engine::Engine& engine)
{
    for (auto* o : engine.findWithTag (name::demosTag))
    {
        // Rows go through stopByHand so that they remember the stop; a bare AudioSource has
        // nothing to remember and is stopped directly.
        if (auto* row = o->getComponent<RowVoice>())
            row->stopByHand();
        else if (auto* s = o->getComponent<engine::audio::AudioSource>())
            s->voice().stop();
    }
}

void RecElement_Scr::stopByHand()
{
    if (auto* v = voice())
    {
        // Must be read before the stop. A voice that has already run out stays unmarked, so update
        // can still move its slider to the end.
        if (v->isPlaying())
            handStopped = true;
        v->stop();
    }
}

engine::audio::Voice* RecElement_Scr::voice() const
{
    auto* s = object().getComponent<engine::audio::AudioSource>();
    return s != nullptr ? &s->voice() : nullptr;
}

engine::ui::Slider* RecElement_Scr::slider() const
{
    return Slider != nullptr ? Slider->getComponent<engine::ui::Slider>() : nullptr;
}

float RecElement_Scr::sliderValue() const
{
    auto* s = slider();
    return s != nullptr ? s->value() : 0.0f;
}

void RecElement_Scr::setSliderValue (float v)
{
    if (auto* s = slider())
    {
        // The listener added in start seeks unless this flag is set. Without it, following the
        // sound would reposition the voice on each frame.
        settingSlider = true;
        s->setValue (v);
        settingSlider = false;
    }
}

std::shared_ptr<engine::ui::Texture> RecElement_Scr::buttonTexture() const
{
    auto* w = Obj_play_button != nullptr ? Obj_play_button->getComponent<engine::ui::TextureWidget>() : nullptr;
    return w != nullptr ? w->texture() : nullptr;
}

void RecElement_Scr::showOnButton (const std::shared_ptr<engine::ui::Texture>& t)
{
    if (auto* w = Obj_play_button != nullptr ? Obj_play_button->getComponent<engine::ui::TextureWidget>() : nullptr)
        w->setTexture (t);
}

void RecElement_Scr::start()
{
    if (auto* l = pathLabel != nullptr ? pathLabel->getComponent<engine::ui::Label>() : nullptr)
    {
        l->spacingX = 3.0f;
        l->font = "Arial";
        l->fontSize = 40;
        l->bold = true;
    }
    // Taken before update can put Tex_stop on the button, or the stop picture would be kept as the
    // play picture.
    Tex_play = buttonTexture();
    // The user moving the slider seeks; the row moving it to follow the sound does not.
    if (auto* s = slider())
        s->onChange.add ([this] {
            if (! settingSlider)
                SeekSlider();
        }, this);
    if (auto* child = object().find (name::rowSlider); child != nullptr)
        if (auto* s = child->getComponent<engine::ui::Slider>())
        {
            // Going through 0.01 makes the second call a real change even if the slider already
            // stood at 0.
            s->setValue (0.01f);
            s->setValue (0.0f);
        }
}

void RecElement_Scr::update()
{
    // The slider's thumb is placed from the slider's size, which its anchors set after the row
    // was laid out: place it again when the size changes.
    if (auto* s = slider())
        if (auto* w = dynamic_cast<engine::ui::Widget*> (Slider->widget()); w != nullptr && w->width() != sliderWidth)
        {
            // The stored width starts at -1, so the first real width differs from it and places
            // the thumb once.
            sliderWidth = w->width();
            s->refresh();
        }
    auto* v = voice();
    if (v == nullptr || v->clip() == nullptr)
        return;
    const bool playing = v->isPlaying();
    if (playing)
    {
        // Textures are compared by pointer, so the widget is written only when the state changes.
        if (buttonTexture() != Tex_stop)
            showOnButton (Tex_stop);
        const double length = v->clip()->lengthSeconds();
        const double pos = v->position();
        // With a 10 s clip, position 5 gives 0.5 and 9.98 gives 1, being past 9.975. A clip
        // without length also gives 1, which avoids the division by zero.
        setSliderValue (pos > length - endWindow || length <= 0.0 ? 1.0f : static_cast<float> (pos / length));
    }
    else
    {
        // Playing last frame, silent now and not stopped by hand means the end was reached. The
        // slider at 1 makes the next Play begin at zero.
        if (wasPlaying && ! handStopped)
            setSliderValue (1.0f);              // it played to its end
        if (buttonTexture() != Tex_play)
        {
            showOnButton (Tex_play);
            // Runs once per stop, together with the button change, and puts the voice back where
            // the slider stands, so the next press resumes there.
            SeekSlider();
        }
    }
    // Stored last, because the end test above needs the previous frame's value.
    wasPlaying = playing;
}

void RecElement_Scr::SeekSlider()
{
    auto* v = voice();
    if (v == nullptr || v->clip() == nullptr)
        return;
    const double length = v->clip()->lengthSeconds();
    // An 8 s clip with the slider at 0.25 is set to 2 s.
    v->setPosition (std::clamp (length * static_cast<double> (sliderValue()), 0.0, length));
}

void RecElement_Scr::Play()
{
    auto* v = voice();
    if (v == nullptr)
        return;
    if (v->isPlaying())
    {
        stopByHand();
        return;
    }
    // Presses during a load are ignored, so a row does not start a second load task.
    if (loading)
        return;
    const bool demo = object().parent() != nullptr && object().parent()->name() == name::gridDemos;
    App_Analyti::InsertEvent (demo ? "bDemoPlay" : "bPlay");
    if (demo)
        reportPlayFunnel();
    stopAllRowVoices (engine());
    const std::string path = engine().settings().getString (slots::pathKey (Num));
    if (v->clip() != nullptr)
    {
        // A finished recording has its slider at 1; resetting it first makes the seek below go to
        // the beginning.
        if (sliderValue() > atEnd)
            setSliderValue (0.0f);
        SeekSlider();
        handStopped = false;
        v->play();
        return;
    }
    std::error_code ec;
    // The error_code form reports a missing or unreadable path as false instead of throwing, and
    // the press then starts nothing.
    if (! path.empty() && std::filesystem::is_regular_file (path, ec))
        engine().startTask (LoadAudioFile (path), &object());
}

// The path is taken by value because the coroutine outlives the call in Play whose local string it
// came from.
engine::Task RecElement_Scr::LoadAudioFile (std::string path)
{
    loading = true;
    // The wait conditions capture a plain pointer: `job` keeps the load alive, and a closure with
    // nothing to destroy is safe in a co_await temporary on every compiler (GCC 12 destroys a
    // captured shared_ptr there twice).
    auto job = engine::audio::loadClip ("file://" + path, engine::audio::LoadMode::streamed);
    const engine::audio::LoadJob* waiting = job.get();
    co_await engine::until ([waiting] { return waiting->done(); });
    if (! job->error().empty())
    {
        engine::log().error ("recordings: " + job->error());
        // A failed load is tried once more with another slash in the address before the row gives
        // up.
        job = engine::audio::loadClip ("file:///" + path, engine::audio::LoadMode::streamed);
        waiting = job.get();
        co_await engine::until ([waiting] { return waiting->done(); });
        if (! job->error().empty())
        {
            engine::log().error ("recordings: " + job->error());
            // Every way out must clear this flag, or Play would ignore all later presses that need
            // to start playback.
            loading = false;
            co_return;
        }
    }
    auto clip = job->clip();
    // A streamed clip that reports no length could not drive the slider, so the file is loaded
    // again as a whole.
    if (clip != nullptr && clip->lengthSeconds() <= 0.0)
    {
        job = engine::audio::loadClip ("file://" + path, engine::audio::LoadMode::whole);
        waiting = job.get();
        co_await engine::until ([waiting] { return waiting->done(); });
        clip = job->clip();
    }
    auto* v = voice();
    // A row renumbered while it loaded shows another recording now: it does not play this one.
    const bool stillShown = engine().settings().getString (slots::pathKey (Num)) == path;
    // Also covers a failed whole load, whose error is not looked at separately.
    if (job->progress() >= 1.0f && clip != nullptr && v != nullptr && stillShown)
    {
        v->setClip (clip);
        clipPath = path;
        handStopped = false;
        const double length = clip->lengthSeconds();
        // The slider may have been moved during the load, when SeekSlider had no clip to act on,
        // so the start position is read from it now.
        v->setPosition (std::clamp (length * static_cast<double> (sliderValue()), 0.0, length));
        v->play();
        App_Analyti::InsertEvent ("bPlay");
        reportPlayFunnel();
    }
    // The task drops its own references first, so that they do not keep a clip the voice did not
    // take in use during the release.
    job.reset();
    clip.reset();
    engine().resources().releaseUnused();
    loading = false;
}

void RecElement_Scr::Delete()
{
    App_Analyti::InsertEvent ("bDelete");
    stopByHand();
    // The panel sits two levels up, above the grid. A row without a RecPanel_Scr there is stopped
    // but deletes nothing.
    auto* parent = object().parent();
    auto* grand = parent != nullptr ? parent->parent() : nullptr;
    if (auto* panel = grand != nullptr ? grand->getComponent<RecPanel_Scr>() : nullptr)
        panel->DeleteElement (Num);
}

void RecElement_Scr::SetNum (int N)
{
    auto* v = voice();
    stopByHand();
    // The clip is kept when slot N still names the file it came from, so a rebuilt numbering costs
    // no reload. If row 1 held b and slot 1 now names c, the clip, button and slider are reset.
    if (v != nullptr && v->clip() != nullptr && ! clipPath.empty()
        && engine().settings().getString (slots::pathKey (N)) != clipPath)
    {
        clipPath.clear();
        v->setClip (nullptr);
        showOnButton (Tex_play);
        setSliderValue (0.0f);
    }
    Num = N;
    const auto key = slots::nameKey (N);
    // A slot without a stored name has nothing to show, so the row removes itself.
    if (! engine().settings().hasKey (key))
    {
        object().destroy();
        return;
    }
    const std::string stored = engine().settings().getString (key);
    if (auto* child = object().find (name::rowLabel))
        if (auto* l = child->getComponent<engine::ui::Label>())
            l->setText (stored.size() > 4 ? stored.substr (0, stored.size() - 4) : std::string());
}
} // namespace recording
