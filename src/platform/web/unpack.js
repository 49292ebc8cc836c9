"use strict";
// The program's WebAssembly, inlined in the page ahead of the scripts as
// base64 of its gzip: unpacked with the browser's own decompression and
// compiled as it unpacks, while the rest of the page loads, once for every
// run. The inlined text is dropped once read.

async function unpackProgram() {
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

const compiledProgram = unpackProgram();
// A browser that cannot unpack it is told so when a run awaits it.
compiledProgram.catch(() => {});
