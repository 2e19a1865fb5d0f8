// libFuzzer target over the sound loader: content checks and both decoders, from bytes in memory.
// Build: CC=clang CXX=clang++ cmake -DTRAXELO_FUZZ=ON ...; run: loader_fuzz fuzz/corpus
#include "engine/audio/decode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::string error;
    auto decoder = engine::audio::detail::openDecoder (
        engine::audio::detail::memorySource ({ data, size }), error);
    if (decoder == nullptr)
        return 0;
    const auto& info = decoder->info();
    std::vector<float> buf ((std::size_t) 4096 * (std::size_t) info.channels);
    std::int64_t total = 0;
    for (int i = 0; i < 4096; ++i)
    {
        const auto got = decoder->read (buf.data(), 4096);
        if (got <= 0)
            break;
        total += got;
        for (std::int64_t k = 0; k < got * info.channels; ++k)
            if (! (buf[(std::size_t) k] >= -1.0f && buf[(std::size_t) k] <= 1.0f))
                __builtin_trap();      // samples always come out clamped and finite
    }
    if (total > info.frames)
        __builtin_trap();              // never more frames than the checked bound
    decoder->seek (total / 2);
    decoder->read (buf.data(), 1024);
    return 0;
}
