#pragma once
// `traxelo soundcloud [--data-dir DIR] COMMAND…`: runs the SoundCloud client's operations from the
// command line with the settings of the data folder (see SoundCloudSettings). Commands run in
// the order given, so `login NAME me` reads the account just logged in:
//   resolve URL | user ID | me | track ID | playlist ID | login NAME | stream ID [--render-to FILE]
//   | test auth|user|track|playlist
// The login's password comes from TRAXELO_SOUNDCLOUD_PASSWORD or the first line of standard input,
// never from the command line. Returns 0 when every command succeeded, 1 when one failed, 2 for a
// malformed command line. argv[0] is the command itself.
namespace SoundCloud
{
int soundcloudMain (int argc, char** argv);
}
