// Drives the page in Firefox ESR over WebDriver BiDi (puppeteer-core), for
// web_firefox.py: one scenario a run, its findings as JSON on stdout.
//   node firefox_page.mjs '{"scenario": "downloads" | "touch", "url": ..., "game": DIR, "downloads": DIR}'
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";

const require = createRequire(path.join(process.env.TAMBERLYX_NODE_MODULES, "noop.js"));
const puppeteer = require("puppeteer-core");

const options = JSON.parse(process.argv[2]);
const LIMIT = Number(process.env.TAMBERLYX_TIME_LIMIT || 10) * 1000;
const MENU_PROMPT = "Choose position to edit [1..4] or [Q] to quit:";

// The files of the game folder, as a folder upload hands them to the page.
function gameFiles(folder, prefix = "") {
  const files = [];
  for (const entry of fs.readdirSync(path.join(folder, prefix), { withFileTypes: true })) {
    const relative = prefix ? prefix + "/" + entry.name : entry.name;
    if (entry.isDirectory()) files.push(...gameFiles(folder, relative));
    else files.push([relative, fs.readFileSync(path.join(folder, relative)).toString("base64")]);
  }
  return files;
}

// Firefox's file input takes no folder from WebDriver: the page gets File
// objects that carry their place in the folder, as a folder upload's do.
async function uploadGame(page) {
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const [relative, data] of files) {
      const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], relative.split("/").pop());
      Object.defineProperty(file, "webkitRelativePath", { value: "game/" + relative });
      transfer.items.add(file);
    }
    const input = document.getElementById("upload");
    input.files = transfer.files;
    input.dispatchEvent(new Event("change"));
  }, gameFiles(options.game));
}

// A phone's viewport with touch. Firefox 140 knows no screen orientation to
// set, which puppeteer sets beside the size: the size and touch are set all
// the same, and a phone held upright is what it shows anyway.
async function phoneViewport(page) {
  try {
    await page.setViewport({ width: 390, height: 844, hasTouch: true });
  } catch (error) {
    if (!String(error.message).includes("unknown command emulation.setScreenOrientationOverride")) throw error;
  }
}

// Each step on stderr, so that a run cut short shows where it was.
const step = (what) => process.stderr.write(what + "\n");

// Polls `condition` in the page until it holds. puppeteer's waitForFunction
// evaluates a text in the page, which the page's Content-Security-Policy
// forbids in the Firefox ESR of Debian 12's first release (140).
async function waitFor(page, condition, ...values) {
  const deadline = Date.now() + LIMIT;
  while (!(await page.evaluate(condition, ...values))) {
    if (Date.now() > deadline) throw new Error("waiting failed: " + condition);
    await new Promise((wake) => setTimeout(wake, 50));
  }
}

async function waitRow(page, row, text) {
  step("waiting for row " + row + ": " + text);
  try {
    await waitFor(page, (r, t) => {
      const rows = document.querySelectorAll("#screen .row");
      return rows.length >= r && rows[r - 1].textContent.trimEnd() === t;
    }, row, text);
  } catch (error) {
    const shown = await page.evaluate(() => Array.from(document.querySelectorAll("#screen .row"), (r) => r.textContent.trimEnd()).join("\n"));
    throw new Error("row " + row + " never read " + JSON.stringify(text) + "; the screen shows:\n" + shown);
  }
}

async function waitDownloads(names) {
  const deadline = Date.now() + LIMIT;
  for (;;) {
    const present = fs.readdirSync(options.downloads).filter((name) => !name.endsWith(".part")).sort();
    if (JSON.stringify(present) === JSON.stringify([...names].sort())) {
      // A file is whole once Firefox has renamed it from its .part.
      if (fs.readdirSync(options.downloads).every((name) => !name.endsWith(".part"))) return present;
    }
    if (Date.now() > deadline) throw new Error("downloads: " + JSON.stringify(present));
    await new Promise((wake) => setTimeout(wake, 50));
  }
}

// Whether the page would ask before it is left: its answer to the event a
// reload sends (where it would not, a reload would end the run).
const leaveAsks = () => {
  const leaving = new Event("beforeunload", { cancelable: true });
  dispatchEvent(leaving);
  return leaving.defaultPrevented;
};

// What leaving the page now does: "asked" when Firefox asked first (and the
// page stays).
async function leave(page) {
  step("leaving the page");
  let prompt = null;
  const onDialog = (dialog) => { prompt = dialog; };
  page.on("dialog", onDialog);
  await page.evaluate(() => {
    window.stillHere = true;
    setTimeout(() => location.reload(), 0);
  });
  const deadline = Date.now() + LIMIT;
  try {
    while (Date.now() < deadline) {
      if (prompt) {
        const type = prompt.type();
        await prompt.dismiss();
        // The prompt took the keyboard's focus; the player clicks the screen again.
        await page.click("#screen");
        return type === "beforeunload" ? "asked" : type;
      }
      if (!(await page.evaluate(() => window.stillHere === true))) return "left";
      await new Promise((wake) => setTimeout(wake, 50));
    }
  } finally {
    page.off("dialog", onDialog);
  }
  throw new Error("the page neither asked nor went");
}

async function tap(page, selector) {
  const box = await page.$eval(selector, (element) => {
    element.scrollIntoView({ block: "center" });
    const r = element.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await page.touchscreen.tap(box[0], box[1]);
}

async function tapKey(page, label) {
  const index = await page.$$eval("#touch-keys button", (buttons, l) => buttons.findIndex((b) => b.textContent === l), label);
  if (index < 0) throw new Error("no key " + label + " among " + await page.$eval("#touch-keys", (k) => k.textContent));
  await tap(page, `#touch-keys button:nth-child(${index + 1})`);
}

// How many different pictures of the cursor 8 shots 0.2 s apart give.
async function cursorPictures(page) {
  const box = await page.$eval("#cursor", (c) => { const r = c.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  const clip = { x: box[0] - 2, y: box[1] - 2, width: box[2] + 4, height: box[3] + 4 };
  const shots = new Set();
  for (let shot = 0; shot < 8; ++shot) {
    shots.add(await page.screenshot({ clip, encoding: "base64" }));
    await new Promise((wake) => setTimeout(wake, 200));
  }
  return shots.size;
}

const keyButtons = (page) => page.$$eval("#touch-keys button", (buttons) => buttons.filter((b) => b.offsetParent !== null).map((b) => b.textContent));

// The typical run, typed: position 1, the values taken, Strength 30, saved.
async function downloads(page) {
  const found = {};
  found.picker = await page.evaluate(() => typeof window.showDirectoryPicker);
  found.mode = await page.$eval("#edit-mode", (e) => e.textContent);
  await uploadGame(page);
  await waitRow(page, 24, "Press a Key to Continue...");
  await page.keyboard.press(" ");
  await waitRow(page, 9, MENU_PROMPT);
  found.leaveAtMenu = await page.evaluate(leaveAsks);
  await page.keyboard.press("1");
  await waitRow(page, 21, "Please type [Y]es or [N]o:");
  await page.keyboard.press("y");
  await waitRow(page, 20, "Please choose an attribute [A..W] or [ESC] to quit:");
  for (const key of ["a", "3", "0", "Enter"]) await page.keyboard.press(key);
  await waitFor(page, () => document.querySelector("#screen .row").textContent.startsWith("A. Strength         30 "));
  found.leaveWithEdit = await leave(page);
  await page.keyboard.press("Escape");
  await waitRow(page, 1, "Do you wish to save your new attribute settings [Y/N]?");
  await page.keyboard.press("y");
  await waitRow(page, 9, MENU_PROMPT);
  found.told = await page.$eval("#prompt", (e) => e.textContent.split("\n"));
  found.links = await page.$$eval("#download-files a", (links) => links.map((a) => a.textContent));
  found.leaveWithDownloads = await leave(page);
  for (const text of found.links) {
    const index = found.links.indexOf(text);
    await page.click(`#download-files li:nth-child(${index + 1}) a`);
  }
  found.downloads = await waitDownloads(["SAVE1.zip", "PLAYER.DAT", "PLAYER.OLD"]);
  await page.focus("#screen");
  // Tab leaves the screen for the sound switch, and the screen is reached again.
  await page.keyboard.press("Tab");
  found.afterTab = await page.evaluate(() => document.activeElement.id);
  await page.focus("#screen");
  await page.keyboard.press("q");
  await waitFor(page, () => !document.getElementById("end").hidden);
  found.endWords = await page.$eval("#end-words", (e) => e.textContent);
  found.leaveAtEnd = await page.evaluate(leaveAsks);
  return found;
}

// The typical run by taps alone at a phone's width, then the zip downloaded by a tap.
async function touch(page) {
  const found = {};
  await uploadGame(page);
  await waitRow(page, 24, "Press a Key to Continue...");
  found.keysBeforeTouch = await keyButtons(page);
  // The first touch shows the keys: a finger on the screen.
  await tap(page, "#screen");
  found.fits = await page.evaluate(() => {
    const s = document.getElementById("screen");
    return [document.documentElement.scrollWidth, innerWidth, Math.ceil(s.parentElement.getBoundingClientRect().right),
            s.scrollWidth <= s.clientWidth, s.querySelector(".row").getBoundingClientRect().height];
  });
  const taps = [
    [24, "Press a Key to Continue...", "Any key"],
    [9, MENU_PROMPT, "1"],
    [21, "Please type [Y]es or [N]o:", "Y"],
    [20, "Please choose an attribute [A..W] or [ESC] to quit:", "A"],
    [22, "Enter a new value for Strength [ 22 ]:", "3"],
    [22, "Enter a new value for Strength [ 22 ]: 3", "0"],
    [22, "Enter a new value for Strength [ 22 ]: 30", "Enter"],
    [20, "Please choose an attribute [A..W] or [ESC] to quit:", "Esc"],
    [1, "Do you wish to save your new attribute settings [Y/N]?", "Y"],
    [9, MENU_PROMPT, null],
  ];
  found.keys = [];
  for (const [row, text, label] of taps) {
    await waitRow(page, row, text);
    found.keys.push(await keyButtons(page));
    if (label === "3") found.cursorPictures = await cursorPictures(page);
    if (label) await tapKey(page, label);
  }
  await tap(page, "#download-files a");
  found.downloads = await waitDownloads(["SAVE1.zip"]);
  await tapKey(page, "Q");
  await waitFor(page, () => !document.getElementById("end").hidden);
  found.status = await page.$eval("#end", (e) => e.dataset.status);
  return found;
}

const browser = await puppeteer.launch({
  browser: "firefox",
  executablePath: "/usr/bin/firefox-esr",
  headless: true,
  extraPrefsFirefox: {
    "browser.download.folderList": 2,
    "browser.download.dir": options.downloads,
    "browser.download.useDownloadDir": true,
    "browser.download.always_ask_before_handling_new_types": false,
    "browser.helperApps.neverAsk.saveToDisk": "application/octet-stream,application/zip",
    "browser.download.start_downloads_in_tmp_dir": false,
  },
});
let status = 0;
try {
  const page = (await browser.pages())[0] || await browser.newPage();
  if (options.scenario === "touch") await phoneViewport(page);
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  await page.goto(options.url);
  // The page's script runs once the page has loaded.
  await waitFor(page, () => typeof window.tamberlyx === "object");
  const found = await (options.scenario === "touch" ? touch(page) : downloads(page));
  found.requests = requests;
  found.userAgent = await page.evaluate(() => navigator.userAgent);
  process.stdout.write(JSON.stringify(found));
} catch (error) {
  process.stderr.write(String(error.stack || error) + "\n");
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
