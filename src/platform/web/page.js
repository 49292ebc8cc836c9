"use strict";
// The page around the program: the start, a run of the program over the game
// folder, the downloads of a save where the folder cannot be written, and the
// end of a run.

const $ = (id) => document.getElementById(id);

// One run of the program over `folder`; resolves to its exit status, with
// what it printed outside the screen.
async function runProgram(folder, screen) {
  const printed = [];
  const page = { screen, folder };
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
    result = await runProgram(folder, screen);
  } catch (error) {
    result = { status: 1, printed: ["tamberlyx: " + error] };
  }
  $("end-message").textContent = result.printed.length > 0 && result.status !== 0
    ? result.printed.join("\n") : "";
  $("end-status").textContent = String(result.status);
  show("end");
  // The last screen stays readable; a run refused before it drew keeps none.
  $("running").hidden = !screen.drawn;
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
