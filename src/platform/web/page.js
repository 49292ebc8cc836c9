"use strict";
// The page around the program: the start, the screen and its keys, the game
// folder (a folder of the player's disk opened for writing, or the files of a
// folder upload), the downloads of a save where the folder cannot be
// written, and the end of a run.

const ROWS = 25;
const NO_KEY = -1;
const STOP_KEY = -2;
const SHARED_KEY = 65536;

const $ = (id) => document.getElementById(id);

function splitPath(path) {
  return path.split("/").filter((part) => part !== "" && part !== ".");
}

// The errno a browser's refusal stands for, in the numbers the program uses.
function errnoOf(error, errno) {
  switch (error && error.name) {
    case "NotFoundError": return errno.ENOENT;
    case "TypeMismatchError": return errno.ENOTDIR;
    case "NotAllowedError": case "SecurityError": case "NoModificationAllowedError": return errno.EACCES;
    case "InvalidModificationError": return errno.ENOTEMPTY;
    case "QuotaExceededError": return errno.ENOSPC;
    case "TypeError": return errno.EINVAL;
    default: return errno.EIO;
  }
}

// What both kinds of folder share: the handles of open files.
class OpenFiles {
  constructor() {
    this.open = new Map();
    this.next = 3;
  }

  keep(file) {
    const handle = this.next++;
    this.open.set(handle, file);
    return handle;
  }

  read(handle, size) {
    const file = this.open.get(handle);
    if (!file || !file.bytes) return -this.errno.EBADF;
    const part = file.bytes.subarray(file.at, file.at + size);
    file.at += part.length;
    return part;
  }

  // The lock one save of `path` holds at a time, shared by every page of
  // this origin (Web Locks): a handle that close releases, or -EAGAIN while
  // another page's save holds it; -ENOLCK where the browser has no locks.
  async lockFolder(path) {
    if (!navigator.locks) return -this.errno.ENOLCK;
    const name = "tamberlyx " + this.name + "/" + splitPath(path).join("/");
    return new Promise((answer) => {
      navigator.locks.request(name, { ifAvailable: true }, (lock) => {
        if (!lock) {
          answer(-this.errno.EAGAIN);
          return undefined;
        }
        return new Promise((release) => answer(this.keep({ release })));
      }).catch(() => answer(-this.errno.ENOLCK));
    });
  }

  // Releases a lock; true when `file` was one.
  releaseLock(file) {
    if (!file.release) return false;
    file.release();
    return true;
  }
}

// A folder of the player's disk, or the origin's private one, through the
// browser's handles: reads and writes land on the disk itself.
class HandleFolder extends OpenFiles {
  constructor(root) {
    super();
    this.root = root;
    this.name = root.name;
    this.errno = null;
  }

  async folder(parts) {
    let folder = this.root;
    for (const part of parts) folder = await folder.getDirectoryHandle(part);
    return folder;
  }

  async parentOf(path) {
    const parts = splitPath(path);
    const name = parts.pop();
    if (name === undefined) throw new TypeError("no name");
    return [await this.folder(parts), name];
  }

  async list(path) {
    try {
      const folder = await this.folder(splitPath(path));
      const entries = [];
      for await (const [name, handle] of folder.entries()) {
        if (!name.includes("\n")) entries.push({ name, kind: handle.kind === "directory" ? 0 : 1 });
      }
      return entries;
    } catch (error) {
      return null;
    }
  }

  async openForReading(path) {
    try {
      const [folder, name] = await this.parentOf(path);
      let handle;
      try {
        handle = await folder.getFileHandle(name);
      } catch (error) {
        if (error.name === "TypeMismatchError") return -this.errno.EISDIR;
        throw error;
      }
      const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
      return this.keep({ bytes, at: 0 });
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  async exists(folder, name) {
    for (const get of ["getFileHandle", "getDirectoryHandle"]) {
      try {
        await folder[get](name);
        return true;
      } catch (error) {
        if (error.name !== "NotFoundError" && error.name !== "TypeMismatchError") throw error;
        if (error.name === "TypeMismatchError") return true;
      }
    }
    return false;
  }

  // The browser has no exclusive create: the name is checked right before.
  async createNew(path) {
    try {
      const [folder, name] = await this.parentOf(path);
      if (await this.exists(folder, name)) return -this.errno.EEXIST;
      const handle = await folder.getFileHandle(name, { create: true });
      try {
        return this.keep({ writable: await handle.createWritable() });
      } catch (error) {
        // The name was free: what the refused file left there goes.
        await folder.removeEntry(name).catch(() => {});
        throw error;
      }
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  async write(handle, bytes) {
    const file = this.open.get(handle);
    if (!file || !file.writable) return -this.errno.EBADF;
    try {
      await file.writable.write(bytes);
      return bytes.length;
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  // A writable stream puts its bytes in the file when it closes.
  async close(handle) {
    const file = this.open.get(handle);
    this.open.delete(handle);
    if (!file) return -this.errno.EBADF;
    if (this.releaseLock(file) || !file.writable) return 0;
    try {
      await file.writable.close();
      return 0;
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  async remove(path) {
    try {
      const [folder, name] = await this.parentOf(path);
      await folder.removeEntry(name);
      return 0;
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  async rename(from, to) {
    try {
      const [folder, name] = await this.parentOf(from);
      const handle = await folder.getFileHandle(name);
      const [target, targetName] = await this.parentOf(to);
      if (typeof handle.move === "function") {
        try {
          await handle.move(target, targetName);
          return 0;
        } catch (error) {
          if (error.name !== "NotSupportedError") throw error;
        }
      }
      await this.replaceWithCopy(handle, target, targetName);
      await folder.removeEntry(name);
      return 0;
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  // Where a browser cannot move a file: `target`'s file takes the bytes of
  // `handle` in one step, as a writable stream replaces a file's content
  // only when it closes.
  async replaceWithCopy(handle, target, targetName) {
    const bytes = await (await handle.getFile()).arrayBuffer();
    const writable = await (await target.getFileHandle(targetName, { create: true })).createWritable();
    try {
      await writable.write(bytes);
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    await writable.close();
  }

  async syncFolder() {
    return 0;
  }
}

// The files of a folder upload, kept in the page. A save changes them here
// only; the page then offers the save's files as downloads.
class UploadFolder extends OpenFiles {
  constructor(tree, name, offer) {
    super();
    this.tree = tree;
    this.name = name;
    this.offer = offer;
    this.changed = new Map();
    this.errno = null;
  }

  // The tree of the files chosen in a folder upload, and the folder's name.
  static async fromFiles(fileList) {
    const tree = new Map();
    let name = "";
    for (const file of fileList) {
      const parts = splitPath(file.webkitRelativePath || file.name);
      if (parts.length > 1) name = parts.shift();
      let folder = tree;
      while (parts.length > 1) {
        const part = parts.shift();
        if (!folder.has(part)) folder.set(part, new Map());
        folder = folder.get(part);
        if (!(folder instanceof Map)) break;
      }
      if (folder instanceof Map) folder.set(parts[0], new Uint8Array(await file.arrayBuffer()));
    }
    return { tree, name };
  }

  entry(parts) {
    let entry = this.tree;
    for (const part of parts) {
      if (!(entry instanceof Map)) return { error: "ENOTDIR" };
      if (!entry.has(part)) return { error: "ENOENT" };
      entry = entry.get(part);
    }
    return { entry };
  }

  parentOf(path) {
    const parts = splitPath(path);
    const name = parts.pop();
    const found = this.entry(parts);
    if (found.error) return { error: found.error };
    if (!(found.entry instanceof Map)) return { error: "ENOTDIR" };
    if (name === undefined) return { error: "EINVAL" };
    return { folder: found.entry, name, parts };
  }

  async list(path) {
    const found = this.entry(splitPath(path));
    if (found.error || !(found.entry instanceof Map)) return null;
    return Array.from(found.entry, ([name, entry]) => ({ name, kind: entry instanceof Map ? 0 : 1 }))
      .filter((entry) => !entry.name.includes("\n"));
  }

  async openForReading(path) {
    const found = this.entry(splitPath(path));
    if (found.error) return -this.errno[found.error];
    if (found.entry instanceof Map) return -this.errno.EISDIR;
    return this.keep({ bytes: found.entry, at: 0 });
  }

  async createNew(path) {
    const place = this.parentOf(path);
    if (place.error) return -this.errno[place.error];
    if (place.folder.has(place.name)) return -this.errno.EEXIST;
    place.folder.set(place.name, new Uint8Array(0));
    return this.keep({ place, chunks: [] });
  }

  async write(handle, bytes) {
    const file = this.open.get(handle);
    if (!file || !file.chunks) return -this.errno.EBADF;
    file.chunks.push(bytes.slice());
    return bytes.length;
  }

  async close(handle) {
    const file = this.open.get(handle);
    this.open.delete(handle);
    if (!file) return -this.errno.EBADF;
    if (this.releaseLock(file)) return 0;
    if (file.chunks && file.place.folder.has(file.place.name)) {
      file.place.folder.set(file.place.name, new Uint8Array(await new Blob(file.chunks).arrayBuffer()));
    }
    return 0;
  }

  async remove(path) {
    const place = this.parentOf(path);
    if (place.error) return -this.errno[place.error];
    const entry = place.folder.get(place.name);
    if (entry === undefined) return -this.errno.ENOENT;
    if (entry instanceof Map && entry.size > 0) return -this.errno.ENOTEMPTY;
    place.folder.delete(place.name);
    this.changed.delete(path);
    return 0;
  }

  async rename(from, to) {
    const source = this.parentOf(from);
    const target = this.parentOf(to);
    if (source.error) return -this.errno[source.error];
    if (target.error) return -this.errno[target.error];
    const entry = source.folder.get(source.name);
    if (entry === undefined) return -this.errno.ENOENT;
    if (entry instanceof Map || target.folder.get(target.name) instanceof Map) return -this.errno.EISDIR;
    source.folder.delete(source.name);
    target.folder.set(target.name, entry);
    this.changed.set(target.parts.concat(target.name).join("/"), target.name);
    return 0;
  }

  // The end of a save: its files, as they are now, go to the player.
  async syncFolder(path) {
    const folder = splitPath(path).join("/");
    const files = [];
    for (const [changed, name] of this.changed) {
      const found = this.entry(splitPath(changed));
      if (!found.error && !(found.entry instanceof Map) && splitPath(changed).slice(0, -1).join("/") === folder) {
        files.push({ name, bytes: found.entry });
      }
    }
    this.changed.clear();
    files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    if (files.length > 0) this.offer(folder, files);
    return 0;
  }
}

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

// One run of the program over `folder`; resolves to its exit status, with
// what it printed outside the screen.
async function runProgram(folder, folderName, screen) {
  const printed = [];
  const page = { screen, folder, folderName };
  const program = await createTamberlyx({
    page,
    print: (text) => printed.push(text),
    printErr: (text) => printed.push(text),
  });
  const onKey = (event) => {
    if (event.isComposing) return;
    if (event.ctrlKey && (event.key === "c" || event.key === "C") && String(window.getSelection()) !== "") return;
    let flags = event.getModifierState && event.getModifierState("AltGraph") ? 16 : 0;
    for (const [name, bit] of KEY_FLAGS) if (event[name]) flags |= bit;
    const number = readKey(program, event.key, event.code || "", flags);
    if (number === NO_KEY) return;
    if (number === STOP_KEY) {
      event.preventDefault();
      screen.push(STOP_KEY);
    } else if (number >= SHARED_KEY) {
      screen.push(number - SHARED_KEY);
    } else {
      event.preventDefault();
      screen.push(number);
    }
  };
  // A paste reaches the number field only, as its digits.
  const onPaste = (event) => {
    event.preventDefault();
    if (!screen.cursorShown) return;
    for (const character of event.clipboardData.getData("text")) {
      if (character >= "0" && character <= "9") screen.push(character.charCodeAt(0));
    }
  };
  document.addEventListener("keydown", onKey);
  document.addEventListener("paste", onPaste);
  try {
    const argv = program._malloc(8);
    const name = program._malloc(16);
    program.stringToUTF8("tamberlyx", name, 16);
    program.HEAPU32[argv >> 2] = name;
    program.HEAPU32[(argv >> 2) + 1] = 0;
    const status = await program.ccall("main", "number", ["number", "number"], [1, argv], { async: true });
    return { status, printed };
  } finally {
    document.removeEventListener("keydown", onKey);
    document.removeEventListener("paste", onPaste);
  }
}

// The files each save folder's latest save wrote to an uploaded folder.
const offered = new Map();

// Offers the files a save wrote to an uploaded folder, beside those of other
// save folders, with plain words on where each goes.
function offerDownloads(folder, files) {
  for (const link of $("download-files").querySelectorAll("a")) URL.revokeObjectURL(link.href);
  offered.set(folder, files);
  const sections = [];
  for (const [name, saved] of [...offered].sort()) {
    const title = document.createElement("h3");
    title.textContent = "Into the folder " + (name || "of the game") + ":";
    const list = document.createElement("ul");
    for (const file of saved) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([file.bytes], { type: "application/octet-stream" }));
      link.download = file.name;
      link.textContent = "Download " + file.name;
      const upper = file.name.toUpperCase();
      const what = upper.endsWith(".OLD") ? " (the former character, kept as the backup)"
        : upper.endsWith(".DAT") ? " (the edited character: it replaces the one there)" : "";
      item.append(link, document.createTextNode(what));
      list.append(item);
    }
    sections.push(title, list);
  }
  $("download-files").replaceChildren(...sections);
  $("downloads").hidden = false;
}

function show(id) {
  for (const section of ["start", "running", "end"]) $(section).hidden = section !== id;
}

async function open(folder, folderName) {
  show("running");
  offered.clear();
  $("download-files").replaceChildren();
  $("downloads").hidden = true;
  const screen = new PageScreen($("screen"), $("cursor"), $("sound"));
  if (window.AudioContext) {
    screen.audio = page.audio || (page.audio = new AudioContext());
    if (screen.audio.state === "suspended") screen.audio.resume().catch(() => {});
  }
  $("screen").focus();
  let result;
  try {
    result = await runProgram(folder, folderName, screen);
  } catch (error) {
    result = { status: 1, printed: ["tamberlyx: " + error] };
  }
  $("end-message").textContent = result.printed.length > 0 && result.status !== 0
    ? result.printed.join("\n") : "";
  $("end-status").textContent = String(result.status);
  show("end");
  $("running").hidden = false;
  $("again").focus();
}

const page = {
  audio: null,
  // Opens `handle` (a folder handle with write access) as the game folder.
  openHandle: (handle) => open(new HandleFolder(handle), handle.name),
  // Opens the files of a folder upload as the game folder.
  openFiles: async (fileList) => {
    const { tree, name } = await UploadFolder.fromFiles(fileList);
    return open(new UploadFolder(tree, name, offerDownloads), name);
  },
};
window.tamberlyx = page;

$("open").addEventListener("click", async () => {
  if (typeof window.showDirectoryPicker === "function") {
    let handle;
    try {
      handle = await window.showDirectoryPicker({ id: "tamberlyx-game", mode: "readwrite" });
    } catch (error) {
      if (error.name !== "AbortError") $("edit-mode").textContent = "The browser did not open the folder: " + error.message;
      return;
    }
    page.openHandle(handle);
  } else {
    $("upload").value = "";
    $("upload").click();
  }
});
$("upload").addEventListener("change", () => {
  if ($("upload").files.length > 0) page.openFiles($("upload").files);
});
// The files a save offered stay offered until another folder is opened.
$("again").addEventListener("click", () => {
  $("running").hidden = true;
  show("start");
  $("open").focus();
});
$("edit-mode").textContent = typeof window.showDirectoryPicker === "function"
  ? "This browser edits the game folder in place."
  : "This browser cannot write to a folder: it reads the game folder, and a save gives you the new files to download.";
