"use strict";
// The program's screen in the page and the keys it reads.

const ROWS = 25;
const NO_KEY = -1;
const STOP_KEY = -2;
const SHARED_KEY = 65536;

// The 80x25 screen: rows of text, the cursor as an underline, the bell, and
// the keys waiting for the program.
class PageScreen {
  constructor(element, cursor, sound) {
    this.element = element;
    this.cursor = cursor;
    this.sound = sound;
    this.rows = [];
    this.keys = [];
    this.waiter = null;
    this.cursorShown = false;
    this.drawn = false;
    this.audio = null;
    this.element.replaceChildren();
    for (let row = 0; row < ROWS; ++row) {
      const line = document.createElement("span");
      line.className = "row";
      line.textContent = " ".repeat(80);
      this.rows.push(line);
      this.element.append(line);
    }
    this.element.append(this.cursor);
  }

  drawRow(row, text) {
    this.rows[row - 1].textContent = text;
    this.drawn = true;
  }

  placeCursor(row, column, visible) {
    this.cursor.style.setProperty("--row", row - 1);
    this.cursor.style.setProperty("--column", column - 1);
    this.cursor.hidden = !visible;
    this.cursorShown = visible;
  }

  // A short tone for each bell; a flash of the screen when sound is off or
  // the browser gives no sound.
  ringBell(count) {
    if (this.sound.checked && this.audio && this.audio.state === "running") {
      for (let i = 0; i < count; ++i) {
        const start = this.audio.currentTime + i * 0.15;
        const tone = this.audio.createOscillator();
        const level = this.audio.createGain();
        tone.type = "square";
        tone.frequency.value = 880;
        level.gain.value = 0.05;
        tone.connect(level).connect(this.audio.destination);
        tone.start(start);
        tone.stop(start + 0.1);
      }
      return;
    }
    this.element.classList.remove("flash");
    void this.element.offsetWidth;
    this.element.classList.add("flash");
  }

  push(number) {
    this.keys.push(number);
    if (this.waiter) {
      const wake = this.waiter;
      this.waiter = null;
      wake();
    }
  }

  takeKey() {
    return this.keys.length > 0 ? this.keys.shift() : NO_KEY;
  }

  async waitKey() {
    while (this.keys.length === 0) await new Promise((wake) => { this.waiter = wake; });
    return this.keys.shift();
  }

  close() {
    this.cursor.hidden = true;
  }
}

const KEY_FLAGS = [["shiftKey", 1], ["ctrlKey", 2], ["altKey", 4], ["metaKey", 8]];

// The program's reading of a keydown. A direct call: while the program waits
// for a key, ccall would take the call itself for one that waits.
function readKey(program, key, code, flags) {
  const texts = [key, code].map((text) => {
    const size = program.lengthBytesUTF8(text) + 1;
    const buffer = program._malloc(size);
    program.stringToUTF8(text, buffer, size);
    return buffer;
  });
  try {
    return program._tamberlyx_read_key(texts[0], texts[1], flags);
  } finally {
    texts.forEach((buffer) => program._free(buffer));
  }
}
