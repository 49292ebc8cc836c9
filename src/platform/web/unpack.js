"use strict";
// The program, inlined in the page as two blocks of data that are no script
// to run, each base64 of a gzip: its WebAssembly and its script. Both are
// taken up once the page has loaded, or at once when a run asks for them
// first, so that the page's load waits for neither: each is unpacked with
// the browser's own decompression, the script run, and the WebAssembly
// compiled as it unpacks, once for every run. The inlined texts are dropped
// once read.

// The block `id` unpacked, as a new stream each call.
function unpackedBlock(id) {
  const block = document.getElementById(id);
  const text = block.textContent;
  block.remove();
  const packed = typeof Uint8Array.fromBase64 === "function" ? Uint8Array.fromBase64(text)
    : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  return () => new Response(packed).body.pipeThrough(new DecompressionStream("gzip"));
}

function unpackProgram() {
  const unpacked = unpackedBlock("program-code");
  const whole = () => new Response(unpacked()).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  if (typeof WebAssembly.compileStreaming !== "function") return whole();
  const streamed = new Response(unpacked(), { headers: { "Content-Type": "application/wasm" } });
  return WebAssembly.compileStreaming(streamed).catch(whole);
}

// Runs the script `text` (the page's policy allows each of its scripts by its digest).
function runScript(text) {
  const script = document.createElement("script");
  script.textContent = text;
  document.body.append(script);
}

async function runProgramScript() {
  runScript(await new Response(unpackedBlock("program-script")()).text());
}

let programLoad = null;
// The compiled program, once its script has run.
function loadProgram() {
  if (programLoad === null) {
    try {
      const ran = runProgramScript();
      programLoad = unpackProgram().then((module) => ran.then(() => module));
    } catch (error) {
      programLoad = Promise.reject(error);
    }
    // A browser that cannot unpack it is told so when a run awaits it.
    programLoad.catch(() => {});
  }
  return programLoad;
}

// Runs `task` once the page has loaded, in a task of its own.
function afterLoad(task) {
  if (document.readyState === "complete") setTimeout(task);
  else addEventListener("load", () => setTimeout(task), { once: true });
}

// The page's own script, a block of plain text, is run once the page has
// loaded: the load waits for none of it, and it has done its work long
// before a player can pick a folder.
function runPageScript() {
  const block = document.getElementById("page-script");
  block.remove();
  runScript(block.textContent);
}

afterLoad(runPageScript);
afterLoad(loadProgram);
