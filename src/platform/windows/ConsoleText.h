#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace tamberlyx {

// Writes UTF-8 `text` to `stream` as characters when the stream is a console
// (the console's code page cannot garble it); true when written whole, false
// when the console refused it, nullopt when the stream is no console.
std::optional<bool> WriteToConsole(std::FILE* stream, const std::string& text);

}  // namespace tamberlyx
