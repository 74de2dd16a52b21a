/*
 * Cuts the text at each space or tab and converts the pieces to UTF-8; runs of blanks give no
 * empty words.
 */
#include "processes/command_line.h"

#include "base/text_convert.h"

namespace ce::processes {

std::vector<std::string> SplitCommandLine(std::u16string_view commandLine)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    // Runs one step past the end so that the last word is stored too.
    for (std::size_t i = 0; i <= commandLine.size(); ++i) {
        if (i == commandLine.size() || commandLine[i] == u' ' || commandLine[i] == u'\t') {
            if (i > start)
                words.push_back(ToUtf8(commandLine.substr(start, i - start)));
            start = i + 1;
        }
    }
    return words;
}

} // namespace ce::processes
