#!/usr/bin/python3
"""What the page costs in headless Chromium, against a blank page served the
same way: the page's size, the player's wait to the about screen (the load
event, then the game folder's pick to the about screen, the pick a second
after the load as a player's comes later still), key to frame at each kind
of prompt (a key event to the screen's rows changed, and to the next frame
the browser paints), a save in the origin's private file system, the memory
(the JavaScript heap after a collection, and the program's memory) after the
typical run, and the main thread's busy time in 10-s windows while the
program waits for a key at each kind of prompt (three windows each, from 70
s after the load; each load after the garbage of the loads before it is
collected, as a player's one visit has it). Medians, each with its goal: the
page within 350 KB, idle within 2x the blank page at every prompt, the wait
to the about screen within 2x the blank page's load, key to painted frame
within 1.5x at every prompt, the memory within 2x the blank page's heap.
Exits with status 1 when a goal is missed.
The blank page is the floor in the same browser, served by the same
server with the same cache (none), in the same window: its loads alternate
with the page's, and its keys are timed as the page's are, before the
page's and after them. No poll of the page runs while a key's frame is
timed: each key is left KEY_SETTLE_SECONDS before its screen is read.
The first 70 s after the load, which hold the browser's collection of the
load's garbage and its other work after a load, are waited out at the
about screen and reported on a line of their own.

    bench/web_page_cost.py build-web/tamberlyx.html build-web/make_sample_game.js [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import MENU_PROMPT, reach_save_question  # noqa: E402
from web_harness import PageServer, WebPane, chromium  # noqa: E402

BLANK = """<!doctype html><html><head><meta charset="utf-8"><title>blank</title>
<link rel="icon" href="data:,"></head><body><pre id="screen"><span class="row"></span></pre>
<script>
const row = document.querySelector('.row');
document.addEventListener('keydown', (event) => { row.textContent = event.key + ' ' + performance.now(); event.preventDefault(); });
</script></body></html>"""

# Records when the about screen first shows, and for each key the time from
# its event to the rows changing and to the next painted frame.
PROBE = """
window.probe = {about: null, keys: [], menu: null};
let pending = null, lastKey = null, menuShown = false;
addEventListener('keydown', (event) => { pending = lastKey = event.timeStamp; }, true);
new MutationObserver(() => {
  const rows = document.querySelectorAll('#screen .row');
  if (probe.about === null && rows.length > 23 && rows[23].textContent.startsWith('Press a Key')) probe.about = performance.now();
  const menu = rows.length > 8 && rows[8].textContent.startsWith('Choose position');
  if (menu && !menuShown) probe.menu = performance.now() - lastKey;
  menuShown = menu;
  if (pending !== null) {
    const start = pending, drawn = performance.now();
    pending = null;
    requestAnimationFrame(() => requestAnimationFrame(() => probe.keys.push([drawn - start, performance.now() - start])));
  }
}).observe(document, {subtree: true, childList: true, characterData: true});
"""

# The game folder's handle, looked up while the page loads, so that the
# lookup, which stands in for the player's pick, is not counted as the page's;
# the pick itself comes PICK_SECONDS after the load, the time from it to the
# about screen kept as probe.pickToAbout.
PICK_SECONDS = 1
OPEN_AFTER_LOAD = """
const picked = navigator.storage.getDirectory().then((root) => root.getDirectoryHandle('game'));
addEventListener('load', async () => {
  const handle = await picked;
  setTimeout(() => {
    const pick = performance.now();
    new MutationObserver((changes, watch) => {
      if (probe.about === null) return;
      probe.pickToAbout = probe.about - pick;
      watch.disconnect();
    }).observe(document, {subtree: true, childList: true, characterData: true});
    window.tamberlyx.openHandle(handle);
  }, %d);
});
""" % (PICK_SECONDS * 1000)

# The typical run's prompts, one key each, in a loop from the menu back to
# it: the key, the row and text it brings, and the prompt it is pressed at.
PROMPT_KEYS = [
    ("1", 21, "Please type [Y]es or [N]o:", "the position menu"),
    ("y", 20, "Please choose an attribute [A..W] or [ESC] to quit:", "the Y/N question"),
    ("a", 22, "Enter a new value for Strength [ 22 ]:", "the attribute choice"),
    ("3", 22, "Enter a new value for Strength [ 22 ]: 3", "the number field (a digit)"),
    ("Enter", 20, "Please choose an attribute [A..W] or [ESC] to quit:", "the number field (Enter: the value taken)"),
    ("Escape", 1, "Do you wish to save your new attribute settings [Y/N]?", "the attribute choice (Esc)"),
    ("n", 9, MENU_PROMPT, "the save question (N: the menu redrawn)"),
]


# Longer than any run of this benchmark.
BENCH_SECONDS = 3 * 3600


def blank_key_times(driver, base, runs):
    """Key to frame on the blank page, timed as the page's keys are."""
    fresh_load(driver, base, "blank.html?keys")
    driver.execute_script("probe.keys = [];")
    pane = WebPane(driver, lambda: None)
    for n in range(runs):
        press(pane, "ab"[n % 2])
        pane.wait_for(lambda: len(driver.execute_script("return probe.keys;")) > n, "the frame")
    return driver.execute_script("return probe.keys;")


def heap_bytes(driver):
    """The JavaScript heap in use after a full collection."""
    driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    return driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["usedSize"]


def median(values):
    return statistics.median(values) if values else float("nan")


def load_time(driver):
    return driver.execute_script("return performance.getEntriesByType('navigation')[0].loadEventEnd;")


IDLE_SECONDS = 10
# Windows in a row at each prompt: the median is the prompt's cost; the
# highest shows what falls in a window now and then (a collection of
# garbage, the browser's own timers).
IDLE_WINDOWS = 3
# A prompt's own frame and bells are over by then.
SETTLE_SECONDS = 1


# What follows a load is the load's, not the prompt's it falls in: the
# browser collects the load's garbage once, some seconds after it (V8's
# memory reducer: two full collections, 0.6 s apart), its allocator purges
# its caches more often for a while, and at one minute a timer of its own
# runs, longer for a larger page. The prompts are measured after that, and
# the first 70 s apart, against the blank page's first 70 s.
AFTER_LOAD_SECONDS = 70


def task_duration(driver):
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def fresh_load(driver, base, page):
    """Loads `page` once the garbage of the pages before it is collected. A
    player's visit is one load: the collection of the earlier loads' garbage
    (the program's memory and code of each) would otherwise fall in the next
    load and in the idle windows after it."""
    driver.get(base + "blank.html?collect")
    driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    driver.get(base + page)
    return WebPane(driver, lambda: None)


def busy_seconds(driver, seconds=IDLE_SECONDS, settle=SETTLE_SECONDS):
    """The main thread's task time while nothing happens for `seconds`, from
    `settle` seconds after the prompt showed."""
    time.sleep(settle)
    before = task_duration(driver)
    time.sleep(seconds)
    return task_duration(driver) - before


def idle_windows(driver):
    """IDLE_WINDOWS windows of busy_seconds in a row at one prompt."""
    return [busy_seconds(driver, settle=SETTLE_SECONDS if n == 0 else 0) for n in range(IDLE_WINDOWS)]


def after_load_windows(driver, shown):
    """The windows of a page that has just loaded (shown at `shown`): one up
    to AFTER_LOAD_SECONDS after the load, which holds the browser's work after
    the load, then IDLE_WINDOWS. The blank page is measured at the same
    times after its load: the browser's own timers keep to them."""
    after_load = AFTER_LOAD_SECONDS - (time.monotonic() - shown)
    collection = (busy_seconds(driver, after_load), after_load)
    return idle_windows(driver), collection


# A key's frame is over by then; the screen is read after it, so that the
# reading does not take the page's thread while the frame is timed.
KEY_SETTLE_SECONDS = 0.15


def press(pane, key):
    pane.keys(key)
    time.sleep(KEY_SETTLE_SECONDS)


def key_times(driver, pane, keys, wait):
    for key, row, text in keys:
        press(pane, key)
        pane.wait_row(row, text)
    pane.wait_for(lambda: len(driver.execute_script("return probe.keys;")) >= len(keys) - wait,
                  "the frames (%d so far)" % len(driver.execute_script("return probe.keys;")))
    return driver.execute_script("return probe.keys;")


def main(page, sample, runs=15):
    site = tempfile.mkdtemp(prefix="tamberlyx-bench-site-")
    game = tempfile.mkdtemp(prefix="tamberlyx-bench-game-")
    downloads = tempfile.mkdtemp(prefix="tamberlyx-bench-downloads-")
    shutil.copy(page, os.path.join(site, "tamberlyx.html"))
    with open(os.path.join(site, "blank.html"), "w") as out:
        out.write(BLANK)
    subprocess.run(["node", sample, game], check=True, stdout=subprocess.DEVNULL)
    # The server outlives the whole run: one that stopped midway would leave
    # the next load waiting for an answer that never comes.
    server = PageServer(site, seconds=BENCH_SECONDS)
    driver, profile = chromium(downloads)
    try:
        base = "http://127.0.0.1:%d/" % server.port
        driver.execute_cdp_cmd("Performance.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        from web_harness import WebTestCase
        lay = WebTestCase("run")
        lay.driver, lay.game = driver, game
        driver.get(base + "tamberlyx.html")
        lay.lay_game_folder()
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})

        blank_loads, page_loads, abouts, blank_heaps = [], [], [], []
        blank_keys = blank_key_times(driver, base, runs)
        # The page's pick is added to its loads only.
        for run in range(runs):
            fresh_load(driver, base, "blank.html?%d" % run)
            blank_loads.append(load_time(driver))
            if run < 3:
                blank_heaps.append(heap_bytes(driver))
            script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": OPEN_AFTER_LOAD})
            pane = fresh_load(driver, base, "tamberlyx.html?%d" % run)
            pane.wait_row(24, "Press a Key to Continue...")
            page_loads.append(load_time(driver))
            pane.wait_for(lambda: driver.execute_script("return probe.pickToAbout !== undefined;"), "the pick's time")
            abouts.append(page_loads[-1] + driver.execute_script("return probe.pickToAbout;"))
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})
        script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": OPEN_AFTER_LOAD})
        pane = fresh_load(driver, base, "tamberlyx.html?idle")
        pane.wait_row(24, "Press a Key to Continue...")
        shown = time.monotonic()
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})

        windows, collection = after_load_windows(driver, shown)
        idle_page = {"the about screen": windows}
        pane.keys("Space")
        pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
        idle_page["the position menu"] = idle_windows(driver)
        for key, row, text, name in [("1", 21, "Please type [Y]es or [N]o:", "the Y/N question"),
                                     ("y", 20, "Please choose an attribute [A..W] or [ESC] to quit:", "the attribute choice"),
                                     ("a", 22, "Enter a new value for Strength [ 22 ]:", "the number field (cursor shown)")]:
            pane.keys(key)
            pane.wait_row(row, text)
            idle_page[name] = idle_windows(driver)
        pane.keys("Escape")
        pane.wait_row(24, "Entry aborted... Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(20, "Please choose an attribute [A..W] or [ESC] to quit:")
        pane.keys("Escape")
        pane.wait_row(9, MENU_PROMPT)
        driver.execute_script("probe.keys = [];")
        keys = []
        for _ in range(runs):
            keys += [("4", 12, "Press a Key to Continue..."), ("x", 11, "")]
        page_keys = key_times(driver, pane, keys, 1)
        prompt_frames = {name: [] for _, _, _, name in PROMPT_KEYS}
        for _ in range(runs):
            for key, row, text, name in PROMPT_KEYS:
                driver.execute_script("probe.keys = [];")
                press(pane, key)
                pane.wait_row(row, text)
                pane.wait_for(lambda: len(driver.execute_script("return probe.keys;")) >= 1, "the frame")
                prompt_frames[name].append(driver.execute_script("return probe.keys;")[0][1])

        # A save in the private file system: Y at the question to the menu drawn.
        saves = []
        for run in range(max(3, runs // 3)):
            reach_save_question(pane, value=str(20 + run % 10))
            driver.execute_script("probe.menu = null;")
            pane.keys("y")
            pane.wait_row(9, MENU_PROMPT)
            saves.append(driver.execute_script("return probe.menu;"))
        page_heap = heap_bytes(driver)
        program_memory = driver.execute_script("return window.tamberlyx.programMemory();")

        fresh_load(driver, base, "blank.html")
        windows, blank_collection = after_load_windows(driver, time.monotonic())
        idle_blank = median(windows)
        blank_keys += blank_key_times(driver, base, runs)
    finally:
        driver.quit()
        server.close()
        for folder in (site, game, downloads, profile):
            shutil.rmtree(folder, ignore_errors=True)

    size = os.path.getsize(page)
    about, blank_load = median(abouts), median(blank_loads)
    page_frame = median([k[1] for k in page_keys])
    blank_frame = median([k[1] for k in blank_keys])
    rows = [("the page's size (bytes)", size, 350 * 1024, None, "within 350 KB")]
    rows.append(("the wait to the about screen: load, then pick to it (ms)", about, blank_load, 2.0,
                 "within 2x the blank page's load"))
    rows.append(("key to rows changed (ms)", median([k[0] for k in page_keys]), median([k[0] for k in blank_keys]),
                 None, ""))
    rows.append(("key to the next painted frame, the menu's 4 and x (ms)", page_frame, blank_frame, 1.5, "within 1.5x"))
    for name, frames in prompt_frames.items():
        rows.append(("key to painted frame at %s (ms)" % name, median(frames), blank_frame, 1.5, "within 1.5x"))
    blank_heap = median(blank_heaps)
    rows.append(("the JavaScript heap and the program's memory (MB)", (page_heap + program_memory) / 1e6,
                 blank_heap / 1e6, 2.0, "within 2x the blank page's heap"))
    for name, windows in idle_page.items():
        rows.append(("idle at %s (ms of main thread per %d s)" % (name, IDLE_SECONDS), median(windows) * 1000,
                     idle_blank * 1000, 2.0, "within 2x; highest %.2f" % (max(windows) * 1000)))
    print("%-62s %10s %10s %7s  %s" % ("median of %d runs" % runs, "page", "blank", "ratio", "goal"))
    missed = []
    for name, value, floor, goal, words in rows:
        ratio = value / floor if floor else float("nan")
        met = (value <= floor) if goal is None and words else (ratio <= goal if goal else True)
        if words and not met:
            missed.append(name)
        print("%-62s %10.2f %10.2f %6.2fx  %s%s" % (name, value, floor, ratio, words, "" if not words else
                                                      (" (met)" if met else " (NOT met)")))
    busy, seconds = collection
    floor = blank_collection[0] * seconds / blank_collection[1]
    print("%-62s %10.2f %10.2f %6.2fx  %s" % ("the about screen from %d s to %d s after the load (ms)" %
                                             (round(AFTER_LOAD_SECONDS - seconds), AFTER_LOAD_SECONDS),
                                             busy * 1000, floor * 1000, busy / floor if floor else float("nan"),
                                             "after the load: the collection of its garbage and more"))
    print("a save, key to the menu drawn (ms, median of %d): %.1f" % (len(saves), median(saves)))
    print("the page's own load event (ms): %.1f" % median(page_loads))
    print("the JavaScript heap (MB): %.2f, the program's memory (MB): %.2f" % (page_heap / 1e6, program_memory / 1e6))
    print("idle: the median of %d windows in a row at each prompt, from %d s after it showed and %d s after the"
          " load; the blank page's at the about screen's times" % (IDLE_WINDOWS, SETTLE_SECONDS, AFTER_LOAD_SECONDS))
    if missed:
        print("goals missed: " + "; ".join(missed))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], *(int(a) for a in sys.argv[3:])))
