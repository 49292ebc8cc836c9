"use strict";
// The page around the program: the start, a run of the program over the game
// folder, the downloads of a save where the folder cannot be written, the
// history of saves kept in the page's own storage, leaving the page, and the
// end of a run.

const $ = (id) => document.getElementById(id);

// Where a key typed while one of the page's controls has the focus goes:
// the control takes the keys it acts on, the program every other. The key
// buttons are the program's keys themselves: a keyboard's keys reach the
// program while one has the focus.
const CONTROLS = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "SUMMARY"]);
function controlTakes(event) {
  if (event.target.closest && event.target.closest("#touch-keys")) return false;
  return CONTROLS.has(event.target.tagName) && (event.key === "Enter" || event.key === " ");
}

// The memory of each run in progress, for what the page costs.
const runningPrograms = new Set();

// A program of its own for one run, ready to start: what it prints is kept
// in its `printed`.
async function newProgram() {
  const module = await loadProgram();
  const printed = [];
  const program = await createTamberlyx({
    print: (text) => printed.push(text),
    printErr: (text) => printed.push(text),
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
  program.printed = printed;
  return program;
}

// The program the next run takes, made while no run is in progress (once
// the page has loaded, and after each run), so that a run waits for none
// to be made.
let spareProgram = null;
let spareMemory = 0;
function keepSpareProgram() {
  if (spareProgram !== null || runningPrograms.size > 0) return;
  spareProgram = newProgram();
  spareProgram.then((program) => { spareMemory = program.HEAP8.buffer.byteLength; }, () => { spareProgram = null; });
}
afterLoad(keepSpareProgram);

function takeProgram() {
  const program = spareProgram || newProgram();
  spareProgram = null;
  spareMemory = 0;
  return program;
}

// One run of the program with `args` over `folder`, on `screen` (none for a
// command); resolves to its exit status, what it printed outside the
// screen, and the words its end says.
async function runProgram(folder, screen, args = []) {
  const page = { screen, folder, endWords: "" };
  // A run the stop key ends gives its status here: its main never returns.
  const stopped = new Promise((ended) => { page.endRun = ended; });
  const program = await takeProgram();
  const printed = program.printed;
  program.page = page;
  const onKey = (event) => {
    if (event.isComposing || controlTakes(event)) return;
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
  if (screen) {
    document.addEventListener("keydown", onKey);
    document.addEventListener("paste", onPaste);
  }
  const words = ["tamberlyx", ...args];
  const argv = program._malloc(4 * (words.length + 1));
  words.forEach((word, i) => {
    const size = program.lengthBytesUTF8(word) + 1;
    const text = program._malloc(size);
    program.stringToUTF8(word, text, size);
    program.HEAPU32[(argv >> 2) + i] = text;
  });
  program.HEAPU32[(argv >> 2) + words.length] = 0;
  runningPrograms.add(program);
  try {
    const status = await Promise.race([
      program.ccall("main", "number", ["number", "number"], [words.length, argv], { async: true }), stopped]);
    return { status, printed, endWords: page.endWords };
  } finally {
    runningPrograms.delete(program);
    if (screen) {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("paste", onPaste);
    }
    folder.forget();
    setTimeout(keepSpareProgram);
  }
}

// The game folder opened last: a new folder object of it for each run, and
// the page's own storage beside it.
let opened = null;

function newFolders(forCommand = false) {
  const folders = new PageFolders(opened.folder(forCommand), opened.storage, tellSaved);
  // What another run looked up is not this one's.
  folders.forget();
  return folders;
}

// Tells a screen reader `line` with the screen's next frame, or at once when
// no screen runs.
function tell(line) {
  if (shown && !shown.closed) shown.tell(line);
  else $("prompt").textContent = line;
}

// A save folder named SAVE1 to SAVE4 holds that position.
function tellSaved(folder) {
  tell(SAVE_FOLDER.test(folder) ? "Saved position " + folder.slice(-1) + "." : "Saved the folder " + folder + ".");
}

// The files each save folder's latest save wrote to an uploaded folder, and
// whether the player has taken them yet.
const offered = new Map();

function linkTo(blob, name, words) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = words;
  return link;
}

// Offers the files a save wrote to an uploaded folder, beside those of other
// save folders: the folder's zip, which unpacks over the game folder, and
// each file with the folder named in its words.
function offerDownloads(folder, files) {
  for (const link of $("download-files").querySelectorAll("a")) URL.revokeObjectURL(link.href);
  offered.set(folder, { files, taken: new Set() });
  const sections = [];
  for (const [name, save] of [...offered].sort()) {
    const title = document.createElement("h3");
    title.textContent = "The folder " + (name || "of the game") + ":";
    const list = document.createElement("ul");
    const zipName = (name || "game").split("/").pop() + ".zip";
    const whole = zipFiles(save.files.map((file) => ({ name: (name ? name + "/" : "") + file.name, bytes: file.bytes })));
    const zipItem = document.createElement("li");
    const zipLink = linkTo(whole, zipName, "Download " + zipName);
    zipLink.addEventListener("click", () => save.files.forEach((file) => save.taken.add(file.name)));
    zipItem.append(zipLink, document.createTextNode(" (both files in the folder " + name + ": unpack it in the game folder)"));
    list.append(zipItem);
    for (const file of save.files) {
      const item = document.createElement("li");
      const link = linkTo(new Blob([file.bytes], { type: "application/octet-stream" }), file.name,
        "Download " + file.name + " of " + (name || "the game folder"));
      link.addEventListener("click", () => save.taken.add(file.name));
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
  tell((folder || "game").split("/").pop() + ".zip is ready to download.");
}

// Leaving the page loses an edit not yet saved, and the files of a save
// not yet downloaded.
let unsavedEdit = false;
function leavingLoses() {
  if (unsavedEdit) return true;
  for (const save of offered.values()) {
    if (save.files.some((file) => !save.taken.has(file.name))) return true;
  }
  return false;
}
addEventListener("beforeunload", (event) => {
  if (!leavingLoses()) return;
  event.preventDefault();
  event.returnValue = "";
});

// The bell's sound starts with the player's first key or touch, as browsers
// allow (no bell rings before one): made then, not while the page loads.
let shown = null;
function startSound() {
  if (!page.audio && window.AudioContext) page.audio = new AudioContext();
  if (shown && !shown.audio) shown.audio = page.audio;
  if (page.audio && page.audio.state === "suspended" && !page.audio.restAfterBell) page.audio.resume().catch(() => {});
}
addEventListener("keydown", startSound, { capture: true });
addEventListener("pointerdown", startSound, { capture: true });

// A touch screen shows the keys of each screen as buttons: a coarse pointer,
// or the first touch.
function useTouchKeys() {
  document.body.classList.add("touch");
  $("touch-keys").hidden = false;
  placeKeys();
}

// Keys fixed to the bottom stay at the bottom of what shows, at their own
// size, while the player zooms in with two fingers: the browser keeps fixed
// elements to the page's unzoomed view, so they follow the visible part.
function placeKeys() {
  const keys = $("touch-keys");
  const fixed = !keys.hidden && getComputedStyle(keys).position === "fixed";
  document.body.classList.toggle("keys-fixed", fixed);
  if (!fixed) {
    keys.style.transform = "";
    return;
  }
  const view = window.visualViewport || { offsetLeft: 0, offsetTop: 0, width: innerWidth, height: innerHeight, scale: 1 };
  const scale = view.scale || 1;
  const height = keys.offsetHeight / scale;
  document.body.style.setProperty("--keys-height", keys.offsetHeight + "px");
  keys.style.width = view.width * scale + "px";
  keys.style.transform = "translate(" + view.offsetLeft + "px, " + (view.offsetTop + view.height - height) + "px) scale(" + 1 / scale + ")";
}
if (window.visualViewport) {
  visualViewport.addEventListener("resize", placeKeys);
  visualViewport.addEventListener("scroll", placeKeys);
}
addEventListener("resize", placeKeys);
$("touch-keys").addEventListener("keyschange", placeKeys);
if (window.matchMedia && matchMedia("(any-pointer: coarse)").matches) useTouchKeys();
addEventListener("touchstart", useTouchKeys, { once: true, passive: true });

function show(id) {
  for (const section of ["start", "running", "end"]) $(section).hidden = section !== id;
}

// What the end of a run says in place of its exit status.
function endWords(result) {
  if (result.endWords) return result.endWords;
  return result.status === 0 ? "The program has ended." : "The program has ended; the lines above say why.";
}

async function open(source) {
  opened = source;
  // The start goes at once; the screen shows with its first frame.
  show(null);
  offered.clear();
  $("download-files").replaceChildren();
  $("downloads").hidden = true;
  // A folder refused before the screen drew shows its refusal and nothing else.
  $("history").hidden = true;
  const folders = newFolders();
  // The program looks at the game folder's listing first: it is read from
  // now, while the screen and the program start.
  folders.list("");
  const screen = new PageScreen($("screen"), $("cursor"), {
    sound: $("sound"), prompt: $("prompt"), keyButtons: $("touch-keys"),
    onUnsaved: (held) => { unsavedEdit = held; },
    // Each key the program waits for begins a step that reads the disk anew.
    onWait: () => folders.forget(),
    // The screen shows, and takes the focus, with its first frame: laid
    // out once, with that frame, never drawn blank before it.
    onDrawn: () => {
      show("running");
      // The keys it offered before are placed where it shows them.
      placeKeys();
      showHistory();
      $("screen").focus();
      if (source.onShown) source.onShown();
    },
  });
  screen.audio = page.audio;
  shown = screen;
  let result;
  // Held from now on; the run need not wait for it, as only other pages'
  // locks count.
  const holding = source.shared ? holdOpen("/" + source.name) : Promise.resolve(() => {});
  try {
    result = await runProgram(folders, screen);
  } catch (error) {
    result = { status: 1, printed: ["tamberlyx: " + error], endWords: "" };
  } finally {
    holding.then((release) => release());
  }
  $("end-message").textContent = result.printed.length > 0 && result.status !== 0
    ? result.printed.filter((line) => line !== result.endWords).join("\n") : "";
  $("end-words").textContent = endWords(result);
  $("end").dataset.status = String(result.status);
  show("end");
  // The last screen stays readable; a run refused before it drew keeps none.
  $("running").hidden = !screen.drawn;
  $("again").focus();
}

// The history of saves: what the page keeps, and the list of kept copies.
function showHistory() {
  $("history").hidden = false;
  $("history-copies").replaceChildren();
  $("history-said").textContent = "";
  const keeps = opened.storage !== null;
  $("history-note").textContent = keeps
    ? "Each save keeps the PLAYER.DAT it replaces in this browser's own storage for this page (the newest @KEPT_PER_POSITION@ of each position of the game folder "
      + opened.name + "), until the browser's data for this page is cleared."
    : "This browser gives the page no storage of its own: it keeps no copies of the files a save replaces.";
  $("history-list").hidden = !keeps;
}

// A run of a command over the opened game folder: its status and lines.
async function runCommand(args) {
  try {
    return await runProgram(newFolders(true), null, args);
  } catch (error) {
    return { status: 1, printed: ["tamberlyx: " + error] };
  }
}

const STAMP_LINE = /^ {2}(\d{8}T\d{6}\.\d{3}Z) {2}(.*)$/;

// A kept copy's time (its UTC stamp, 20270104T163158.498Z) in the
// player's own time zone and language.
// Made when first asked for, not while the page loads.
let localTimeFormat = null;
function localTime(when) {
  if (!localTimeFormat) localTimeFormat = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "medium" });
  return localTimeFormat.format(when);
}
function stampDate(stamp) {
  const [, y, mo, d, h, mi, sec, ms] = /^(\d{4})(\d\d)(\d\d)T(\d\d)(\d\d)(\d\d)\.(\d{3})Z$/.exec(stamp);
  return new Date(Date.UTC(y, mo - 1, d, h, mi, sec, ms));
}
function keptTime(stamp) {
  const when = stampDate(stamp);
  const time = document.createElement("time");
  time.dateTime = when.toISOString();
  time.textContent = localTime(when);
  return time;
}

// Lists the kept copies of every position, each with a button that restores it.
async function listKeptCopies() {
  const result = await runCommand(["history"]);
  const items = [];
  let position = 0;
  let list = null;
  for (const line of result.printed) {
    const heading = /^Position ([1-4])/.exec(line);
    const copy = STAMP_LINE.exec(line);
    if (heading) {
      position = Number(heading[1]);
      const title = document.createElement("h3");
      title.textContent = line;
      list = document.createElement("ul");
      items.push(title, list);
    } else if (copy && list) {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = "Restore";
      const time = keptTime(copy[1]);
      button.setAttribute("aria-label", "Restore the copy of " + time.textContent + " as position " + position + "'s PLAYER.DAT");
      const at = position;
      button.addEventListener("click", () => restoreKeptCopy(at, copy[1]));
      item.append(time, "  " + copy[2] + " ", button);
      list.append(item);
    } else if (list && line.trim() !== "") {
      const item = document.createElement("li");
      item.textContent = line.trim();
      list.append(item);
    }
  }
  $("history-copies").replaceChildren(...items);
  $("history-said").textContent = result.status === 0 ? "" : result.printed.join("\n");
}

async function restoreKeptCopy(position, when) {
  const result = await runCommand(["restore", String(position), when]);
  await listKeptCopies();
  $("history-said").textContent = result.printed.join("\n")
    + (result.status === 0 ? "\nRestored: position " + position + "'s PLAYER.DAT is the copy of " + localTime(stampDate(when)) + "." : "");
}

// The page's own storage, looked up once.
let storageLookup = null;
function pageStorage() {
  if (!storageLookup) storageLookup = openPageStorage();
  return storageLookup;
}

const page = {
  audio: null,
  // The bytes of memory the runs in progress and the spare program hold.
  programMemory: () => [...runningPrograms].reduce((sum, program) => sum + program.HEAP8.buffer.byteLength, spareMemory),
  // Opens `handle` (a folder handle with write access) as the game folder.
  openHandle: async (handle) => {
    const storage = await pageStorage();
    // Once the first screen shows, beside the run, which waits for a save
    // folder's lock while it is cleaned.
    return open({ name: handle.name, storage, shared: true, folder: () => new HandleFolder(handle),
      onShown: () => removeLeftovers(handle) });
  },
  // Opens the files of a folder upload as the game folder.
  openFiles: async (fileList) => {
    const { tree, name } = await UploadFolder.fromFiles(fileList);
    const disk = UploadFolder.copyTree(tree);
    const storage = await pageStorage();
    // A command reads the folder as the disk holds it.
    return open({ name, storage, folder: (forCommand) => forCommand
      ? new UploadFolder(UploadFolder.copyTree(disk), name, offerDownloads, disk)
      : new UploadFolder(tree, name, offerDownloads, disk) });
  },
};
window.tamberlyx = page;

$("open").addEventListener("click", async () => {
  if (typeof window.showDirectoryPicker === "function") {
    let handle;
    try {
      handle = await window.showDirectoryPicker({ id: "tamberlyx-game", mode: "readwrite" });
    } catch (error) {
      if (error.name !== "AbortError") {
        $("edit-mode").textContent = "The browser did not open the folder: " + error.message.replace(/\.?$/, ".");
      }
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
$("history-list").addEventListener("click", listKeptCopies);
// The files a save offered stay offered until another folder is opened.
$("again").addEventListener("click", () => {
  $("running").hidden = true;
  show("start");
  $("open").focus();
});
$("edit-mode").textContent = typeof window.showDirectoryPicker === "function"
  ? "This browser edits the game folder in place."
  : "This browser cannot write to a folder: it reads the game folder, and a save gives you the new files to download.";
// The page's storage is looked up once the page has loaded, before the
// player opens a folder.
afterLoad(pageStorage);
