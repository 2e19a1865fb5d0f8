#include "engine/audio/output_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace engine::audio::detail
{
namespace
{
void put32 (unsigned char* p, std::uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (unsigned char) (v >> (8 * i)); }
void put16 (unsigned char* p, std::uint16_t v) { p[0] = (unsigned char) v; p[1] = (unsigned char) (v >> 8); }
} // namespace

void wavHeader16 (unsigned char* h, int sampleRate, int channels, std::uint32_t dataBytes)
{
    std::copy_n ("RIFF", 4, h);
    put32 (h + 4, 36 + dataBytes);
    std::copy_n ("WAVEfmt ", 8, h + 8);
    put32 (h + 16, 16);
    put16 (h + 20, 1);
    put16 (h + 22, (std::uint16_t) channels);
    put32 (h + 24, (std::uint32_t) sampleRate);
    put32 (h + 28, (std::uint32_t) (sampleRate * channels * 2));
    put16 (h + 32, (std::uint16_t) (channels * 2));
    put16 (h + 34, 16);
    std::copy_n ("data", 4, h + 36);
    put32 (h + 40, dataBytes);
}

std::unique_ptr<OutputWriter> OutputWriter::open (const std::string& path, int sampleRate,
                                                  std::shared_ptr<rt::OutputSink> sink, std::string& error)
{
    std::unique_ptr<OutputWriter> w (new OutputWriter());
    w->file = std::fopen (path.c_str(), "wb");
    if (w->file == nullptr)
    {
        error = "cannot create the file";
        return nullptr;
    }
    w->rate = sampleRate;
    w->sink = std::move (sink);
    unsigned char header[44];
    wavHeader16 (header, sampleRate, 2, 0);
    std::fwrite (header, 1, 44, w->file);
    w->thread = std::thread ([p = w.get()] { p->run(); });
    return w;
}

OutputWriter::~OutputWriter() { finish(); }

void OutputWriter::drain()
{
    std::vector<float> in (8192);
    std::vector<std::int16_t> out (8192);
    for (;;)
    {
        const auto n = sink->ring.read (in.data(), in.size()) & ~std::size_t (1);
        if (n == 0)
            return;
        // The inverse of reading a 16-bit file (sample / 32768), so a 16-bit clip played at
        // unity comes out as its own samples.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = (std::int16_t) std::clamp (std::lrint (in[i] * 32768.0f), -32768L, 32767L);
        std::fwrite (out.data(), sizeof (std::int16_t), n, file);
        written += n / 2;
    }
}

void OutputWriter::run()
{
    while (! stop.load())
    {
        drain();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void OutputWriter::finish()
{
    if (finished)
        return;
    finished = true;
    stop = true;
    if (thread.joinable())
        thread.join();
    drain();
    const auto dataBytes = (std::uint32_t) std::min<std::uint64_t> (written.load() * 4, 0xFFFFFFFFull - 36);
    unsigned char header[44];
    wavHeader16 (header, rate, 2, dataBytes);
    std::fseek (file, 0, SEEK_SET);
    std::fwrite (header, 1, 44, file);
    std::fclose (file);
    file = nullptr;
}
} // namespace engine::audio::detail
