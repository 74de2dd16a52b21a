#include "support/read_file.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::string ReadFile(const std::filesystem::path& path)
{
    // Copying the buffer, unlike iterating over it, takes a read that fails
    // (a folder, say) as the end of the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testing_support
