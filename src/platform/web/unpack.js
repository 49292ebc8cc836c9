"use strict";
// The program, inlined in the page as two blocks of data that are no script
// to run: its WebAssembly as base64 of its gzip, and its script. Both are
// taken up once the page has loaded, or at once when a run asks for them
// first, so that the page's load waits for neither: the script is run, and
// the WebAssembly unpacked with the browser's own decompression and
// compiled as it unpacks, once for every run. The inlined texts are dropped
// once read.

function unpackProgram() {
  const block = document.getElementById("program-code");
  const text = block.textContent;
  block.remove();
  const packed = typeof Uint8Array.fromBase64 === "function" ? Uint8Array.fromBase64(text)
    : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const unpacked = () => new Response(packed).body.pipeThrough(new DecompressionStream("gzip"));
  const whole = () => new Response(unpacked()).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  if (typeof WebAssembly.compileStreaming !== "function") return whole();
  const streamed = new Response(unpacked(), { headers: { "Content-Type": "application/wasm" } });
  return WebAssembly.compileStreaming(streamed).catch(whole);
}

// Runs the program's script (the page's policy allows it by its digest).
function runProgramScript() {
  const block = document.getElementById("program-script");
  const script = document.createElement("script");
  script.textContent = block.textContent;
  block.remove();
  document.body.append(script);
}

let programLoad = null;
// The compiled program; its script has run.
function loadProgram() {
  if (programLoad === null) {
    try {
      runProgramScript();
      programLoad = unpackProgram();
    } catch (error) {
      programLoad = Promise.reject(error);
    }
    // A browser that cannot unpack it is told so when a run awaits it.
    programLoad.catch(() => {});
  }
  return programLoad;
}

addEventListener("load", () => setTimeout(loadProgram), { once: true });
