#include "soundcloud/soundcloud_cli.h"

#include "engine/audio/audio.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/net/net.h"
#include "soundcloud/soundcloud_client.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace SoundCloud
{
namespace
{
int usage()
{
    std::fprintf (stderr,
                  "usage: traxelo soundcloud [--data-dir DIR] COMMAND...\n"
                  "commands: resolve URL | user ID | me | track ID | playlist ID | login NAME\n"
                  "          | stream ID [--render-to FILE.wav] | test auth|user|track|playlist\n"
                  "settings: DIR/soundcloud.json (mode 600) or TRAXELO_SOUNDCLOUD_* variables;\n"
                  "          the login's password: TRAXELO_SOUNDCLOUD_PASSWORD or the first line of standard input\n");
    return 2;
}

bool readId (const std::string& text, std::int64_t& id)
{
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars (text.data(), end, id);
    return ec == std::errc() && p == end && id >= 0;
}

void print (const std::vector<std::string>& lines)
{
    for (const auto& l : lines)
        std::printf ("%s\n", l.c_str());
    std::fflush (stdout);
}

std::string password()
{
    if (const char* p = std::getenv ("TRAXELO_SOUNDCLOUD_PASSWORD"))
        return p;
    if (::isatty (0))
        std::fprintf (stderr, "password: ");
    std::string line;
    std::getline (std::cin, line);
    if (! line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Plays the clip through the offline mixer into a WAV file and reports its peak.
bool play (const engine::audio::ClipPtr& clip, const std::string& renderTo)
{
    namespace audio = engine::audio;
    std::printf ("Clip: %s, %d ch, %d Hz, %lld frames, %.3f s, %s\n", clip->name().c_str(), clip->channels(),
                 clip->frequency(), (long long) clip->frames(), clip->lengthSeconds(), clip->isStreamed() ? "streamed" : "whole");
    auto& sys = audio::AudioSystem::instance();
    const int rate = std::clamp (clip->frequency(), audio::AudioSystem::minRate, audio::AudioSystem::maxRate);
    if (! sys.startOffline (rate, 512))
    {
        std::fprintf (stderr, "traxelo soundcloud: the audio system did not start\n");
        return false;
    }
    std::filesystem::path out = renderTo;
    std::filesystem::path scratch;
    if (out.empty())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "traxelo-soundcloud-play-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            return false;
        scratch = pattern;
        out = scratch / "played.wav";
    }
    std::string error;
    bool ok = sys.writeOutputTo (out.string(), error);
    if (ok)
    {
        audio::Voice voice;
        voice.setClip (clip);
        voice.play();
        sys.renderFor (clip->lengthSeconds() + 0.05);
        error = sys.closeOutput();
        ok = error.empty();
    }
    sys.shutdown();
    if (ok)
    {
        const auto played = audio::loadClipNow (out.string());
        float peak = 0.0f;
        if (played.clip != nullptr)
            for (float s : played.clip->samples())
                peak = std::max (peak, std::abs (s));
        std::printf ("Played: %.3f s, peak %.4f%s%s\n", played.clip ? played.clip->lengthSeconds() : 0.0, peak,
                     renderTo.empty() ? "" : ", written to ", renderTo.c_str());
    }
    else
        std::fprintf (stderr, "traxelo soundcloud: playing failed: %s\n", error.c_str());
    if (! scratch.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all (scratch, ec);
    }
    return ok;
}
} // namespace

int soundcloudMain (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    std::filesystem::path dataDir;
    if (args.size() >= 2 && args[0] == "--data-dir")
    {
        dataDir = args[1];
        args.erase (args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage();

    // Check the whole command line before anything is sent.
    struct Step { std::string command, arg, renderTo; std::int64_t id = 0; };
    std::vector<Step> steps;
    for (std::size_t i = 0; i < args.size();)
    {
        Step s;
        s.command = args[i++];
        const bool takesArg = s.command != "me";
        if (s.command != "resolve" && s.command != "user" && s.command != "me" && s.command != "track"
            && s.command != "playlist" && s.command != "login" && s.command != "stream" && s.command != "test")
        {
            std::fprintf (stderr, "traxelo soundcloud: unknown command '%s'\n", s.command.c_str());
            return usage();
        }
        if (takesArg)
        {
            if (i >= args.size())
            {
                std::fprintf (stderr, "traxelo soundcloud: %s needs an argument\n", s.command.c_str());
                return usage();
            }
            s.arg = args[i++];
        }
        const bool byId = s.command == "user" || s.command == "track" || s.command == "playlist" || s.command == "stream";
        if (byId && ! readId (s.arg, s.id))
        {
            std::fprintf (stderr, "traxelo soundcloud: '%s' is not an id\n", s.arg.c_str());
            return usage();
        }
        if (s.command == "test" && s.arg != "auth" && s.arg != "user" && s.arg != "track" && s.arg != "playlist")
            return usage();
        if (s.command == "stream" && i < args.size() && args[i] == "--render-to")
        {
            if (i + 1 >= args.size())
                return usage();
            s.renderTo = args[i + 1];
            i += 2;
        }
        steps.push_back (std::move (s));
    }

    std::vector<std::string> problems;
    const auto settings = SoundCloudSettings::load (dataDir.empty() ? engine::defaultDataDir() : dataDir, problems);
    for (const auto& p : problems)
        engine::log().warning ("SoundCloud settings: " + p);
    SoundCloudClient::Init (settings);

    bool allOk = true;
    for (const auto& s : steps)
    {
        bool ok = true;
        if (s.command == "resolve")
        {
            const auto to = SoundCloudClient::Resolve (s.arg);
            ok = ! to.empty();
            std::printf ("Resolved: %s\n", to.c_str());
        }
        else if (s.command == "user" || s.command == "me")
        {
            const auto u = s.command == "me" ? SoundCloudUser::Me() : SoundCloudUser::GetUser (s.id);
            ok = ! u.FullName().empty();
            auto lines = SoundCloudClient::userLines (u);
            lines.erase (lines.begin());     // "TEST SC USER"
            print (lines);
        }
        else if (s.command == "track")
        {
            const auto t = SoundCloudTrack::GetTrack (s.id);
            ok = t.Id() != 0;
            print (SoundCloudClient::trackLines (t));
        }
        else if (s.command == "playlist")
        {
            const auto p = SoundCloudPlaylist::GetPlaylist (s.id);
            ok = ! p.Title().empty();
            print (SoundCloudClient::playlistLines (p));
        }
        else if (s.command == "login")
        {
            ok = SoundCloudClient::Login (s.arg, password());
            std::printf ("Auth: %s\n", ok ? "True" : "False");
        }
        else if (s.command == "stream")
        {
            auto t = SoundCloudTrack::GetTrack (s.id);
            ok = t.Id() != 0;
            if (ok)
            {
                const auto clip = t.GetAudioStream();
                ok = clip != nullptr && play (clip, s.renderTo);
                if (clip == nullptr)
                    std::printf ("Stream: failed: %s\n", t.www ? t.www->error.c_str() : "");
            }
        }
        else if (s.command == "test")
        {
            if (s.arg == "auth") SoundCloudClient::TestAuth();
            else if (s.arg == "user") SoundCloudClient::TestUser();
            else if (s.arg == "track") SoundCloudClient::TestTrack();
            else SoundCloudClient::TestPlaylist();
        }
        std::fflush (stdout);
        allOk = allOk && ok;
    }
    return allOk ? 0 : 1;
}
} // namespace SoundCloud
