#pragma once

#include "console/LocaleGlyphs.h"
#include "platform/windows/ConsoleText.h"
#include "platform/windows/FolderDialog.h"
#include "platform/windows/WindowsConsoleHost.h"
#include "platform/windows/WindowsConsoleStop.h"
#include "platform/windows/WindowsFileSystem.h"
#include "platform/windows/WindowsGamePlaces.h"
#include "platform/windows/WindowsMachine.h"
#include "platform/windows/WindowsStart.h"
#include "platform/windows/WindowsStatePlace.h"
#include "platform/windows/WindowsTexts.h"

namespace tamberlyx::platform {

// What main needs of Windows: the console host, the file system, and how the
// process starts and ends.
using Host = WindowsConsoleHost;
using Files = WindowsFileSystem;
using ThisMachine = WindowsMachine;
using State = WindowsStatePlace;
using Start = WindowsStart;

inline constexpr const PlatformTexts& kTexts = kWindowsTexts;

// How the program looks for the game when started outside its folder.
inline constexpr auto kFindGame = &SearchPlacesOf<&WindowsGamePlaces>;

// The commands' text on a console: as characters, whatever its code page.
using tamberlyx::WriteToConsole;

// The messages on a console: as characters, wrapped at blanks to its width.
inline constexpr auto kMessageWriter = &WriteMessageToConsole;

// Where the screens would open outside a game folder, the system's folder
// dialog asks for it.
using tamberlyx::AskForGameFolder;

// The commands' glyphs go out in UTF-8: as characters on a console, byte for
// byte to a pipe or a file.
inline constexpr GlyphCharset kCommandGlyphs = GlyphCharset::kUtf8;

// Readies the process for saving; Windows has no file size limit signal.
inline void PrepareForSaves() {}

// The exit status of a program that Ctrl+C, Ctrl+Break or closing the
// console ended, as Windows gives it.
inline int EndByStopSignal(int /*stop_signal*/) { return kStoppedExitStatus; }

}  // namespace tamberlyx::platform
