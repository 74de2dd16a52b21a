// Splits one line of a resource script, comments already removed, into tokens.
#pragma once

#include <string_view>
#include <vector>

#include "token.h"

namespace cerc {

std::vector<Token> LexLine(std::string_view line, const Location& where);

} // namespace cerc
