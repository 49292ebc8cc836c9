#pragma once

#include <string>
#include <string_view>

namespace tamberlyx {

// A name from outside the program (a folder, an argument, a terminal type) as
// every message shows it, quoted as GNU tools quote file names: in single
// quotes, so that a shell reads it back as it was, with each control
// character and each byte that is not UTF-8 (every byte of a run that the
// strict decoder of Utf8.h rejects) written as a $'\ooo' escape, so that
// nothing of it reaches the terminal raw.
std::string QuoteName(std::string_view name);

// A text from outside the program (a system's reason for a failure) as
// messages show it: as it is when nothing in it needs escaping, else quoted
// as QuoteName quotes it.
std::string ShowText(std::string_view text);

// Whether the text the program writes reaches a terminal that takes UTF-8
// (true until said otherwise): where it does not (a locale that is not
// UTF-8), QuoteName and ShowText escape every byte of 0x80 or above too.
void SetTerminalTakesUtf8(bool takes);

// `text` between double quotes, as it is.
std::string InDoubleQuotes(std::string_view text);

}  // namespace tamberlyx
