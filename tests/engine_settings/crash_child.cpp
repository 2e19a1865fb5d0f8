// Crash test helper: settings_crash_child FILE FIRST
// Opens the store and performs writes FIRST, FIRST+1, ... for ever, printing each number to
// stdout (one unbuffered write per line) only after its setter has returned. The parent kills it.
#include "crash_writes.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;
    engine::Settings settings;
    if (! settings.open (argv[1]))
        return 3;
    for (std::uint64_t i = std::strtoull (argv[2], nullptr, 10);; ++i)
    {
        crashtest::apply (crashtest::writeNumber (i), settings);
        const std::string line = std::to_string (i) + "\n";
        if (::write (STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t> (line.size()))
            return 4;
    }
}
