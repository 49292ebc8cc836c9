"use strict";
// The program's screen in the page, the keys it reads, and the keys a touch
// screen taps.

const ROWS = 25;
const NO_KEY = -1;
const STOP_KEY = -2;
const SHARED_KEY = 65536;

// What the page's key buttons say for the keys that type no letter or digit.
const KEY_LABELS = new Map([[27, "Esc"], [8, "Backspace"], [13, "Enter"]]);
const ANY_KEY = 32;

// More changed rows than this are a screen drawn anew whole.
const WHOLE_SCREEN_ROWS = 12;

// How long the cursor blinks after it last moved.
const CURSOR_BLINK_MS = 10000;

// The 80x25 screen: rows of text, the cursor as an underline, the bell, the
// keys waiting for the program, the prompt line for a screen reader and the
// buttons of the keys the program asks for.
class PageScreen {
  constructor(element, cursor, parts) {
    this.element = element;
    this.cursor = cursor;
    this.sound = parts.sound;
    this.prompt = parts.prompt;
    this.keyButtons = parts.keyButtons;
    this.onUnsaved = parts.onUnsaved || (() => {});
    this.onDrawn = parts.onDrawn || (() => {});
    this.onWait = parts.onWait || (() => {});
    this.rows = [];
    this.keys = [];
    this.waiter = null;
    this.cursorShown = false;
    this.drawn = false;
    this.closed = false;
    this.frameDrew = false;
    this.promptRow = 0;
    this.told = [];
    this.seen = new Set();
    this.news = [];
    this.offered = null;
    this.audio = null;
    this.blinkEnd = null;
    this.element.replaceChildren();
    for (let row = 0; row < ROWS; ++row) {
      const line = document.createElement("span");
      line.className = "row";
      line.textContent = " ".repeat(80);
      this.rows.push(line);
      this.element.append(line);
    }
    this.element.append(this.cursor);
    this.prompt.textContent = "";
  }

  drawRow(row, text) {
    this.rows[row - 1].textContent = text;
    this.frameDrew = true;
  }

  // Ends a frame: the cursor, and what the frame told a player who sees it.
  // The first frame that drew anything tells the page so.
  placeCursor(row, column, visible) {
    this.firstFrame();
    this.cursor.style.setProperty("--row", row - 1);
    this.cursor.style.setProperty("--column", column - 1);
    this.cursor.hidden = !visible;
    this.cursorShown = visible;
    this.blink(visible);
    this.keepInView(row, column, visible);
    this.tellFrame(row, visible);
    this.frameDrew = false;
  }

  firstFrame() {
    if (!this.frameDrew || this.drawn) return;
    this.drawn = true;
    this.onDrawn();
  }

  // Blinks the cursor from now, or stops its blink when it is hidden.
  blink(visible) {
    clearTimeout(this.blinkEnd);
    this.cursor.classList.toggle("blinking", visible);
    if (visible) this.blinkEnd = setTimeout(() => this.cursor.classList.remove("blinking"), CURSOR_BLINK_MS);
  }

  // On a touch screen, the cursor's part of a screen wider than its view
  // shows (the row's start where the cursor is near it; a hidden cursor
  // needs only the text before it), and the page scrolls so that the
  // cursor's row and the keys show together.
  keepInView(row, column, visible) {
    if (!document.body.classList.contains("touch") || this.element.hidden) return;
    const view = this.element.parentElement;
    if (view.scrollWidth > view.clientWidth + 1) {
      const cell = this.rows[0].getBoundingClientRect().width / 80;
      const right = parseFloat(getComputedStyle(this.element).paddingLeft) + (visible ? column : column - 1) * cell;
      view.scrollLeft = right <= view.clientWidth ? 0 : right - view.clientWidth;
    }
    const line = this.rows[Math.max(row, 1) - 1].getBoundingClientRect();
    const keys = this.keyButtons.getBoundingClientRect();
    const fixed = getComputedStyle(this.keyButtons).position === "fixed";
    const limit = innerHeight - (fixed ? keys.height : 0);
    const top = fixed ? line.top : Math.min(line.top, keys.top);
    const bottom = fixed ? line.bottom : Math.max(line.bottom, keys.bottom);
    if (bottom > limit) scrollBy(0, Math.min(bottom - limit, top));
    else if (top < 0) scrollBy(0, top);
  }

  // A line the page itself has to tell ("Saved position 1."), told with the
  // next frame's lines.
  tell(line) {
    this.news.push(line);
  }

  // The live region tells the rows a frame changed, in order, and the prompt
  // line (the row the cursor waits on, or the last one above it with text),
  // after what the page had to tell: the question with its prompt, the menu
  // with its positions, a refusal's reason, the value taken. A screen drawn
  // anew whole tells its prompt with the lines just above it, as its rows
  // stay readable one by one; the digits typed into the number field are not
  // news.
  tellFrame(row, visible) {
    if (!this.frameDrew && this.news.length === 0) return;
    const changed = this.changedRows();
    const typing = visible && row === this.promptRow && changed.every((each) => each === row);
    if (typing && this.news.length === 0) return;
    this.promptRow = row;
    let prompt = 0;
    for (let above = row; above >= 1 && prompt === 0; --above) if (this.text(above) !== "") prompt = above;
    let told = changed.filter((each) => this.text(each) !== "");
    if (told.length > WHOLE_SCREEN_ROWS) {
      // Drawn anew whole: the lines it shows for the first time (a value
      // taken) where they are few, else the lines just above the prompt.
      told = told.filter((each) => !this.seen.has(this.text(each)) && each !== prompt);
      if (told.length === 0 || told.length > WHOLE_SCREEN_ROWS) {
        told = [];
        for (let above = prompt - 1; above >= 1 && this.text(above) !== ""; --above) told.unshift(above);
      }
    }
    told = told.filter((each) => each !== prompt);
    if (prompt !== 0) told.push(prompt);
    this.announce(this.news.concat(told.map((each) => this.text(each))));
    this.news = [];
    this.told = this.rows.map((line) => line.textContent);
    for (const line of this.told) this.seen.add(line.trim());
  }

  text(row) {
    return this.rows[row - 1].textContent.trim();
  }

  // The rows (from 1) whose text is not what the live region last told of,
  // the rows that scrolled up as they were: those the frame brought.
  changedRows() {
    const now = this.rows.map((line) => line.textContent);
    let best = 0;
    let bestSame = -1;
    for (let shift = 0; shift < ROWS; ++shift) {
      let same = 0;
      for (let row = 0; row + shift < ROWS; ++row) if (now[row].trim() !== "" && now[row] === this.told[row + shift]) ++same;
      if (same > bestSame) [best, bestSame] = [shift, same];
    }
    const changed = [];
    for (let row = 0; row < ROWS; ++row) if (now[row] !== this.told[row + best]) changed.push(row + 1);
    return changed;
  }

  announce(lines) {
    if (lines.length === 0) return;
    const text = lines.join("\n");
    // The same words once more are still news: the screen was drawn again.
    this.prompt.textContent = text === this.prompt.textContent ? text + "\u00a0" : text;
  }

  // The keys the program's prompt takes (their bytes; none for any key), as
  // buttons where the page has them.
  offerKeys(bytes) {
    const offer = bytes.join(",");
    if (offer === this.offered) return;
    this.offered = offer;
    const buttons = (bytes.length > 0 ? bytes : [ANY_KEY]).map((byte) => {
      const button = document.createElement("button");
      button.type = "button";
      const label = byte === ANY_KEY ? "Any key" : KEY_LABELS.get(byte) || String.fromCharCode(byte).toUpperCase();
      button.textContent = label;
      if (label.length > 1) button.className = "wide";
      button.addEventListener("click", () => {
        this.push(byte);
        // A keyboard's keys go on reaching the program after a tap.
        if (document.activeElement === button) this.element.focus({ preventScroll: true });
      });
      return button;
    });
    this.keyButtons.replaceChildren(...buttons);
    this.keyButtons.dispatchEvent(new Event("keyschange"));
  }

  holdUnsavedEdit(held) {
    this.onUnsaved(held);
  }

  // A short tone for each bell; a flash of the screen when sound is off or
  // the browser gives no sound.
  // Between bells the sound is suspended: a running one keeps the browser
  // busy while the program only waits.
  ringBell(count) {
    if (this.sound.checked && this.audio && this.audio.state === "running") {
      this.playTones(count);
    } else if (this.sound.checked && this.audio && this.audio.state === "suspended" && this.audio.restAfterBell) {
      this.audio.resume().then(() => this.playTones(count), () => this.flash());
    } else {
      this.flash();
    }
  }

  playTones(count) {
    let last = null;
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
      last = tone;
    }
    this.tonesLeft = (this.tonesLeft || 0) + 1;
    last.onended = () => {
      if (--this.tonesLeft !== 0) return;
      this.audio.restAfterBell = true;
      this.audio.suspend().catch(() => {});
    };
  }

  flash() {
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
    this.onWait();
    while (this.keys.length === 0) await new Promise((wake) => { this.waiter = wake; });
    return this.keys.shift();
  }

  // The last frame (the farewell) is told as the program ends.
  close() {
    this.firstFrame();
    this.tellFrame(0, false);
    this.closed = true;
    this.cursor.hidden = true;
    this.blink(false);
    this.keyButtons.replaceChildren();
    this.offered = null;
    this.onUnsaved(false);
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
