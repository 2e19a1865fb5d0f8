#pragma once
// `traxelo probe FILE...`: decodes each file through the engine's loader and prints its format,
// length and peak, or the error text. Returns 3 if any file failed, 2 without files, else 0.
// argv[0] is the command itself (main calls probeMain (argc - 1, argv + 1)); a whole argv whose
// argv[1] is "probe" works too.
namespace engine::audio
{
int probeMain (int argc, char** argv);
}
