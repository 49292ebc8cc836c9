// A bare ncursesw program that draws given screens one after another, one
// per key press: the yardstick for what drawing a session costs in curses
// alone. The screens come from a file of 25-line blocks separated by a line
// holding a form feed, in UTF-8.
#include <curses.h>

#include <clocale>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<std::string>> ReadScreens(const char* path) {
  std::vector<std::vector<std::string>> screens(1);
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line == "\f") {
      screens.emplace_back();
    } else {
      screens.back().push_back(line);
    }
  }
  if (screens.back().empty()) screens.pop_back();
  return screens;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto screens = ReadScreens(argv[1]);
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  curs_set(0);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    erase();
    for (std::size_t row = 0; row < screens[i].size() && row < 25; ++row) {
      mvaddstr(static_cast<int>(row), 0, screens[i][row].c_str());
    }
    refresh();
    if (i + 1 < screens.size()) getch();
  }
  endwin();
  return 0;
}
