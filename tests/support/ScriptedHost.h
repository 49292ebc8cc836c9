#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ConsoleHost.h"
#include "console/HostCore.h"
#include "console/Screen.h"

namespace tamberlyx::testing {

inline const KeyString kEsc = "\x1b";
inline const KeyString kEnter = "\r";
inline const KeyString kBackspace = "\b";
inline const KeyString kUp = std::string("\0H", 2);
inline const KeyString kF1 = std::string("\0;", 2);

// One frame as the host was shown it: rows without trailing blanks, cursor.
struct Frame {
  std::vector<std::string> rows;  // rows[0] is row 1
  int row = 1;
  int column = 1;
  bool cursor_visible = false;
  int beeps = 0;
  AskedKeys asked = AskedKeys::kAnyKey;  // the keys the prompt offered with this frame

  const std::string& Line(int number) const { return rows[number - 1]; }
};

// A host that plays a script of keys and keeps every frame shown to it. When
// the script runs out, a key wait ends the session with ConsoleClosed.
class ScriptedHost : public ConsoleHost {
 public:
  void Type(const KeyString& key) { keys_.push_back(key); }
  void TypeAll(const std::vector<KeyString>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  void TypeEach(const std::string& characters) {
    for (char c : characters) keys_.push_back(OneByte(static_cast<unsigned char>(c)));
  }
  std::size_t KeysLeft() const { return keys_.size(); }

  void Present(const Screen& screen, int beeps) override {
    Frame frame;
    for (int row = 1; row <= Screen::kRows; ++row) {
      std::string line = screen.Row(row);
      line.erase(line.find_last_not_of(' ') + 1);
      frame.rows.push_back(line);
    }
    frame.row = screen.DrawRow();
    frame.column = screen.DrawColumn();
    frame.cursor_visible = screen.CursorVisible();
    frame.beeps = beeps;
    frame.asked = asked_;
    frames.push_back(std::move(frame));
  }

  void OfferKeys(AskedKeys asked) override { asked_ = asked; }
  void HoldUnsavedEdit(bool held) override { unsaved_edit.push_back(held); }

  std::optional<KeyString> ReadKey(bool wait) override {
    if (keys_.empty()) {
      if (wait) throw ConsoleClosed{0};
      return std::nullopt;
    }
    KeyString key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void ShowTitle(const std::string& title) override { titles.push_back(title); }

  std::vector<Frame> frames;
  std::vector<std::string> titles;  // every title shown, in order
  std::vector<bool> unsaved_edit;   // each HoldUnsavedEdit, in order

 private:
  std::deque<KeyString> keys_;
  AskedKeys asked_ = AskedKeys::kAnyKey;
};

// The host core over a window whose size the test sets, and a script of
// keys: keeps, in order, what the core had it draw. Keys typed come in all
// at once at the next read, as a terminal's bytes do; when the script runs
// out, a key wait ends the session with ConsoleClosed.
class ScriptedWindowHost : public HostCore {
 public:
  ScriptedWindowHost(int columns, int rows) : size_{columns, rows} {}

  void Type(const KeyString& key) { script_.push_back(key); }

  // The window takes this size; the host hears of it before the next key.
  void Resize(int columns, int rows) {
    size_ = {columns, rows};
    resized_ = true;
  }

  // Asks the session to end, as a stop signal would.
  void Stop() { stopped_ = true; }

  // What was drawn, in order: "3:9-12" for columns 10 to 12 of row 3 (the
  // span as FrameDiff gives it), "blank", "notice", "frame" for the end of
  // a frame, "given back", "after exit".
  std::vector<std::string> drawn;
  std::vector<std::string> notice;  // the notice's lines as last drawn
  Screen after_exit;                // the screen shown after exit
  int beeps = 0;

 private:
  WindowSize Window() override { return size_; }
  void BlankWindow() override { drawn.push_back("blank"); }
  void DrawNotice(const std::vector<std::string>& lines) override {
    notice = lines;
    drawn.push_back("notice");
  }
  void DrawCells(const Screen&, int row, ColumnSpan span) override {
    drawn.push_back(std::to_string(row) + ":" + std::to_string(span.first) + "-" + std::to_string(span.last));
  }
  void FinishFrame(const Screen&) override { drawn.push_back("frame"); }
  void RingBells(int count) override { beeps += count; }
  void TakeOutsideEvents() override {
    if (stopped_) throw ConsoleClosed{2};
    if (!resized_) return;
    resized_ = false;
    DrawShown();
  }
  bool ReadInput(bool wait) override {
    if (script_.empty()) {
      if (wait) throw ConsoleClosed{0};
      return false;
    }
    WaitingKeys().insert(WaitingKeys().end(), script_.begin(), script_.end());
    script_.clear();
    return true;
  }
  void GiveBack() override { drawn.push_back("given back"); }
  void ShowAfterExit(const Screen& last) override {
    after_exit = last;
    drawn.push_back("after exit");
  }

  WindowSize size_;
  bool resized_ = false;
  bool stopped_ = false;
  std::vector<KeyString> script_;
};

// A console on a blank screen, fed by a script.
struct ScriptedConsole {
  Screen screen;
  ScriptedHost host;
  Console console{screen, host};

  // The screen's row `number` without trailing blanks.
  std::string Line(int number) const {
    std::string line = screen.Row(number);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
};

}  // namespace tamberlyx::testing
