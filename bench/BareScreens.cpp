// A bare ncursesw program that draws given screens one after another, one
// per key press: the yardstick for what drawing a session costs in curses
// alone. Written as a C program would be, so that no C++ runtime is loaded.
// The screens come from a file of 25-line blocks, each ended by a line
// holding a form feed, in UTF-8.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxScreens = 16;
constexpr int kRows = 25;
constexpr int kLineBytes = 512;

char g_screens[kMaxScreens][kRows][kLineBytes];

int ReadScreens(const char* path) {
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) return 0;
  int screen = 0;
  int row = 0;
  char line[kLineBytes];
  while (screen < kMaxScreens && std::fgets(line, sizeof line, in) != nullptr) {
    line[std::strcspn(line, "\n")] = '\0';
    if (std::strcmp(line, "\f") == 0) {
      ++screen;
      row = 0;
    } else if (row < kRows) {
      std::strcpy(g_screens[screen][row++], line);
    }
  }
  std::fclose(in);
  return screen + (row > 0 ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int count = ReadScreens(argv[1]);
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  curs_set(0);
  for (int screen = 0; screen < count; ++screen) {
    erase();
    for (int row = 0; row < kRows; ++row) mvaddstr(row, 0, g_screens[screen][row]);
    refresh();
    if (screen + 1 < count) getch();
  }
  endwin();
  return 0;
}
