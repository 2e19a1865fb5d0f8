/*
 * Turns the float samples collected in the sink's ring into a 16-bit stereo WAV. open() writes a
 * header that claims no data and then starts a thread, on which run() calls drain() with 5 ms
 * sleeps between. finish() stops and joins that thread, drains what is left on the caller's thread
 * and writes the header again with the real size, so the two never read the ring or write the file
 * at once. After a failed write the draining goes on but nothing more reaches the file.
 */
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
constexpr std::uint64_t headerBytes = 44;
constexpr std::uint64_t frameBytes = 4;
} // namespace

void wavHeader16 (unsigned char* h, int sampleRate, int channels, std::uint32_t dataBytes)
{
    std::copy_n ("RIFF", 4, h);
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36. For 1000
    // stereo frames, dataBytes is 4000 and this field holds 4036.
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
    w->rate = sampleRate;
    w->sink = std::move (sink);
    w->finished = true;                  // nothing to finish until the file is open
    if (! w->file.open (path, error))
        return nullptr;
    unsigned char header[44];
    wavHeader16 (header, sampleRate, 2, 0);
    if (! w->file.write (header, sizeof header, error))
        return nullptr;
    w->finished = false;
    // Started last, with the header already in the file. The raw pointer stays valid because the
    // destructor calls finish(), which joins the thread before the members go.
    w->thread = std::thread ([p = w.get()] { p->run(); });
    return w;
}

OutputWriter::~OutputWriter() { finish(); }

void OutputWriter::fail (const std::string& what)
{
    {
        std::lock_guard g (errorLock);
        if (failure.empty())
            failure = what;
    }
    // Set after the text, so a thread that sees failed() also finds the error.
    failedFlag.store (true, std::memory_order_release);
}

std::string OutputWriter::error() const
{
    std::lock_guard g (errorLock);
    return failure;
}

void OutputWriter::drain()
{
    std::vector<float> in (8192);
    std::vector<std::int16_t> out (8192);
    for (;;)
    {
        const auto n = sink->ring.read (in.data(), in.size()) & ~std::size_t (1);
        if (n == 0)
            return;
        if (failed())
            continue;                    // keep emptying the ring; the file is complete as it is
        // The inverse of reading a 16-bit file (sample / 32768), so a 16-bit clip played at
        // unity comes out as its own samples.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = (std::int16_t) std::clamp (std::lrint (in[i] * 32768.0f), -32768L, 32767L);
        std::string why;
        if (! file.write (out.data(), n * sizeof (std::int16_t), why))
        {
            // Whole frames only, so that the header can say exactly what the file holds.
            const auto frames = (file.size() - headerBytes) / frameBytes;
            // A file of 1047 bytes holds (1047 - 44) / 4 = 250 whole frames and is cut to 1044. An
            // error of the cut goes to its own string and does not replace the write's.
            std::string cut;
            file.truncate (headerBytes + frames * frameBytes, cut);
            written = frames;
            fail (why);
            continue;
        }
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

std::string OutputWriter::finish()
{
    // A second call, such as the destructor's, just reports the same result.
    if (finished)
        return error();
    finished = true;
    stop = true;
    if (thread.joinable())
        thread.join();
    // Samples may have arrived after the thread's last pass.
    drain();
    // Capped so that adding 36 in wavHeader16() still fits 32 bits.
    const auto dataBytes = (std::uint32_t) std::min<std::uint64_t> (written.load() * frameBytes, 0xFFFFFFFFull - 36);
    unsigned char header[44];
    wavHeader16 (header, rate, 2, dataBytes);
    std::string why;
    if (! file.writeAt (0, header, sizeof header, why))
        fail (why);
    if (! file.commit (why))
        fail (why);
    return error();
}
} // namespace engine::audio::detail
