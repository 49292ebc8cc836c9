#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace tamberlyx {

// Writes UTF-8 `text` to `stream` as characters when the stream is a console
// (the console's code page cannot garble it); true when written whole, false
// when the console refused it, nullopt when the stream is no console.
std::optional<bool> WriteToConsole(std::FILE* stream, const std::string& text);

// Writes UTF-8 `lines`, the program's messages, to `stream` as WriteToConsole
// does, each whole line wrapped at blanks (WrapLine) short of the console's
// width, where the console would break a word; nullopt when the stream is
// no console.
std::optional<bool> WriteMessageToConsole(std::FILE* stream, const std::string& lines);

}  // namespace tamberlyx
