#pragma once
// A fresh folder of its own under the system's temporary folder, removed with everything in it
// when the test ends, whatever the test left inside.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport
{
struct ScratchDir
{
    std::filesystem::path path;
    explicit ScratchDir (const std::string& prefix = "traxelo-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("mkdtemp failed for " + pattern);
        path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all (path, ec);
    }
    ScratchDir (const ScratchDir&) = delete;
    ScratchDir& operator= (const ScratchDir&) = delete;
    std::filesystem::path operator/ (const std::string& name) const { return path / name; }
};
} // namespace testsupport
