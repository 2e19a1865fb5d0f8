#pragma once
// Language tables: the sources in content/lang are checked (every language has exactly the keys
// of the English table, every value is a non-empty text) and written to the assets folder.
#include <filesystem>

namespace content
{
void writeLanguages (const std::filesystem::path& source, const std::filesystem::path& out);
} // namespace content
