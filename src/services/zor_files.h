#pragma once
// Writing and deleting text files for the service layer. One live component survives screen
// changes; the operations are static and may be called without it. Main thread (any thread that
// owns the paths it names).
#include "services/zor_logger.h"

#include "engine/core/object.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace services
{
class ZorFiles final : public engine::Component
{
public:
    static inline ZorFiles* Instance = nullptr;
    static constexpr std::size_t writeBufferBytes = 262144;

    static const ZorLogger& zorLogger();

    // Writes `fileContent` (UTF-8, no byte-order mark) to filePath + "/" + fileName, creating the
    // folder (and missing parents) first. The file goes through a temporary file renamed into place,
    // so an interrupted write never leaves half a file; only a regular file is ever replaced.
    // `fileName` must be a plain name: empty, ".", "..", a name with a separator and an absolute path
    // are refused. Failures throw std::runtime_error (the temporary file is removed first).
    static void Create (const std::string& filePath, const std::string& fileName, std::string_view fileContent);
    // Deletes the file if it exists ("… deleted successfully!"), else warns "… not found!".
    static void Delete (const std::string& path);

private:
    void awake() override;
    void onDestroy() override;
};

// Writes `content` to `target` through a temporary file in the same folder, flushed to disk and
// renamed over the target. Refuses a target that exists and is not a regular file. Throws
// std::runtime_error on failure, leaving the target as it was.
void writeFileAtomically (const std::filesystem::path& target, std::string_view content,
                          std::size_t bufferBytes = ZorFiles::writeBufferBytes);
} // namespace services
