"use strict";
// The game folder as the program's file system reaches it: a folder of the
// player's disk (or the origin's private one) through the browser's handles,
// or the files of a folder upload kept in the page; and beside it the page's
// own storage (the origin's private file system), where the history of saves
// is kept. Results are the program's own numbers, -errno included, once it
// has told the folders them.

// The game folder's save folders, one for each position.
const SAVE_FOLDER = /^save[1-@POSITION_COUNT@]$/i;
// A save folder's description, which the menu shows for each position.
const DESCRIPTION = /^desc$/i;

// How long one call waits for a save folder's lock that another page holds.
const LOCK_WAIT_MS = 1000;

// The paths of the page's own storage begin with this; all others are the game folder's.
const PAGE_STORAGE = "page-storage:";
// The folder of the page's own storage that holds the history of saves.
const HISTORY_FOLDER = "Tamberlyx history";

// The shared lock each page holds while it has a game folder open (Web
// Locks), named for the folder, and how many of each this page holds.
const OPEN_LOCK = "tamberlyx open ";
const openHere = new Map();

// Holds the game folder `folder` ("/game") open for this page until the
// returned function is called; resolves once the lock is held. Where the
// browser has no locks, other pages cannot be told. A page the player
// leaves (a reload, another address) gives the lock back as it goes, not
// when the browser has done with it, and takes it again if the browser
// brings the page back.
async function holdOpen(folder) {
  if (!navigator.locks) return () => {};
  const name = OPEN_LOCK + folder;
  let release = null;
  const take = () => new Promise((held) => {
    navigator.locks.request(name, { mode: "shared" }, () => new Promise((done) => {
      release = done;
      openHere.set(name, (openHere.get(name) || 0) + 1);
      held();
    })).catch(() => held());
  });
  const giveBack = () => {
    if (!release) return;
    openHere.set(name, openHere.get(name) - 1);
    release();
    release = null;
  };
  const back = (event) => {
    if (event.persisted) take();
  };
  addEventListener("pagehide", giveBack);
  addEventListener("pageshow", back);
  await take();
  return () => {
    removeEventListener("pagehide", giveBack);
    removeEventListener("pageshow", back);
    giveBack();
  };
}

// Whether another page of this origin (a tab, a window) has open the game
// folder that holds `path` or is below it.
async function openElsewhere(path) {
  if (!navigator.locks) return false;
  const { held } = await navigator.locks.query();
  const counts = new Map();
  for (const lock of held) {
    if (!lock.name.startsWith(OPEN_LOCK)) continue;
    const folder = lock.name.slice(OPEN_LOCK.length);
    if (folder === path || path.startsWith(folder + "/") || folder.startsWith(path + "/")) {
      counts.set(lock.name, (counts.get(lock.name) || 0) + 1);
    }
  }
  for (const [name, count] of counts) if (count > (openHere.get(name) || 0)) return true;
  return false;
}

// Handles are numbered across every folder of a run, so that one number
// names one open file whichever folder opened it.
let nextHandle = 3;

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
    this.current = [];
  }

  // The parts of `path` from the opened folder, the current folder's first;
  // null for a path that leads above the opened folder, which the browser
  // does not show the page.
  resolve(path) {
    const parts = path.startsWith("/") ? [] : this.current.slice();
    for (const part of splitPath(path)) {
      if (part !== "..") parts.push(part);
      else if (parts.length === 0) return null;
      else parts.pop();
    }
    return parts;
  }

  // The current folder's name: the opened folder's, then the folders entered.
  currentFolder() {
    return "/" + [this.name].concat(this.current).join("/");
  }

  // Makes `path` the current folder when it is a folder; 0 or -errno.
  async enterFolder(path) {
    const parts = this.resolve(path);
    if (parts === null) return -this.errno.EACCES;
    const found = await this.isFolder(parts);
    if (found !== 0) return found;
    this.current = parts;
    return 0;
  }

  // Forgets what was looked up (HandleFolder keeps some).
  forget() {}

  keep(file) {
    const handle = nextHandle++;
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
  // this origin (Web Locks): a handle that close releases. While another
  // page holds it, waits for it a while without holding up the browser, then
  // answers -EAGAIN; -ENOLCK where the browser has no locks.
  async lockFolder(path) {
    if (!navigator.locks) return -this.errno.ENOLCK;
    const name = "tamberlyx " + this.name + "/" + this.resolve(path).join("/");
    const giveUp = new AbortController();
    const timer = setTimeout(() => giveUp.abort(), LOCK_WAIT_MS);
    return new Promise((answer) => {
      navigator.locks.request(name, { signal: giveUp.signal }, () => {
        clearTimeout(timer);
        return new Promise((release) => answer(this.keep({ release })));
      }).catch((error) => {
        clearTimeout(timer);
        answer(error.name === "AbortError" ? -this.errno.EAGAIN : -this.errno.ENOLCK);
      });
    });
  }

  // Releases the lock open as `file`; false when it is no lock.
  releaseLock(file) {
    if (!file.release) return false;
    file.release();
    return true;
  }
}

// A folder of the player's disk, or the origin's private one, through the
// browser's handles: reads and writes land on the disk itself.
// What one step of the program (from a key to the next wait for one) has
// looked up is kept for the rest of that step: the handles of its folders
// and their listings, each a call to the browser less. What the step itself
// changes is forgotten as it changes; everything is forgotten when the
// program waits for a key, so that each step reads the disk anew.
class HandleFolder extends OpenFiles {
  constructor(root) {
    super();
    this.root = root;
    this.name = root.name;
    this.errno = null;
    // Another page reaches the same files.
    this.shared = true;
    this.folders = new Map();
    this.files = new Map();
    this.listings = new Map();
    this.descriptions = new Map();
  }

  forget() {
    for (const map of [this.folders, this.files, this.listings, this.descriptions]) map.clear();
  }

  // Forgets the listing of the folder that holds `path`, and what was
  // looked up of `path` itself and below it.
  changed(path) {
    const parts = this.resolve(path);
    if (parts === null) return;
    const key = parts.join("/");
    this.listings.delete(parts.slice(0, -1).join("/"));
    for (const map of [this.folders, this.files, this.listings, this.descriptions]) {
      for (const each of [...map.keys()]) if (each === key || each.startsWith(key + "/")) map.delete(each);
    }
  }

  // A change: what it touches is forgotten before and after it.
  async changing(paths, change) {
    paths.forEach((path) => this.changed(path));
    try {
      return await change();
    } finally {
      paths.forEach((path) => this.changed(path));
    }
  }

  folder(parts) {
    if (parts === null) return Promise.reject(new DOMException("above the opened folder", "NotAllowedError"));
    if (parts.length === 0) return Promise.resolve(this.root);
    const key = parts.join("/");
    let found = this.folders.get(key);
    if (!found) {
      found = this.folder(parts.slice(0, -1)).then((parent) => parent.getDirectoryHandle(parts[parts.length - 1]));
      this.folders.set(key, found);
      found.catch(() => this.folders.delete(key));
    }
    return found;
  }

  async parentOf(path) {
    const parts = this.resolve(path);
    if (parts === null) throw new DOMException("above the opened folder", "NotAllowedError");
    const name = parts.pop();
    if (name === undefined) throw new TypeError("no name");
    return [await this.folder(parts), name];
  }

  async isFolder(parts) {
    try {
      await this.folder(parts);
      return 0;
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  // The entries of `path`, or -errno. A listing still being read is the
  // one every call for it gets; one that failed is read again.
  async list(path) {
    const parts = this.resolve(path);
    const key = parts === null ? null : parts.join("/");
    let listing = this.listings.get(key);
    if (!listing) {
      listing = this.readListing(parts, key);
      this.listings.set(key, listing);
    }
    const entries = await listing;
    if (Array.isArray(entries)) return entries.slice();
    if (this.listings.get(key) === listing) this.listings.delete(key);
    return -errnoOf(entries, this.errno);
  }

  // The entries of the folder `parts` (`key` joined), or the error that
  // reading it met. The opened folder's listing starts those of its save
  // folders, which the menu lists one after the other once it has it, and
  // a save folder's starts the read of its description, which the menu
  // reads next: all of them at once, not one after the other.
  async readListing(parts, key) {
    try {
      const folder = await this.folder(parts);
      const entries = [];
      for await (const [name, handle] of folder.entries()) {
        if (name.includes("\n")) continue;
        entries.push({ name, kind: handle.kind === "directory" ? 0 : 1 });
        const inside = key === "" ? name : key + "/" + name;
        if (handle.kind === "directory") this.folders.set(inside, Promise.resolve(handle));
        else this.files.set(inside, handle);
        if (handle.kind === "file" && DESCRIPTION.test(name) && SAVE_FOLDER.test(key)) {
          const read = handle.getFile().then((file) => file.arrayBuffer());
          read.catch(() => {});
          this.descriptions.set(inside, read);
        }
      }
      if (key === "") {
        for (const { name, kind } of entries) {
          if (kind === 0 && SAVE_FOLDER.test(name) && !this.listings.has(name)) {
            this.listings.set(name, this.readListing([name], name));
          }
        }
      }
      return entries;
    } catch (error) {
      return error;
    }
  }

  async openForReading(path) {
    try {
      const parts = this.resolve(path);
      const key = parts === null ? undefined : parts.join("/");
      // A description read ahead is taken once; one whose read failed is read again.
      const read = this.descriptions.get(key);
      this.descriptions.delete(key);
      const ahead = read ? await read.catch(() => null) : null;
      if (ahead) return this.keep({ bytes: new Uint8Array(ahead), at: 0 });
      const listed = parts === null ? undefined : this.files.get(key);
      const [folder, name] = listed ? [] : await this.parentOf(path);
      let handle = listed;
      try {
        if (!handle) handle = await folder.getFileHandle(name);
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

  // What `path` names, found by its name alone: 0 a folder, 1 a file, or -errno.
  async kindOf(path) {
    try {
      const [folder, name] = await this.parentOf(path);
      for (const [get, kind] of [["getFileHandle", 1], ["getDirectoryHandle", 0]]) {
        try {
          await folder[get](name);
          return kind;
        } catch (error) {
          if (error.name !== "TypeMismatchError") throw error;
        }
      }
      return -this.errno.ENOENT;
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
  createNew(path) { return this.changing([path], () => this.createNewNow(path)); }

  async createNewNow(path) {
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

  remove(path) { return this.changing([path], () => this.removeNow(path)); }

  async removeNow(path) {
    try {
      const [folder, name] = await this.parentOf(path);
      await folder.removeEntry(name);
      return 0;
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }

  rename(from, to) { return this.changing([from, to], () => this.renameNow(from, to)); }

  async renameNow(from, to) {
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

  // The browser has no exclusive create: the name is checked right before.
  createFolder(path) { return this.changing([path], () => this.createFolderNow(path)); }

  async createFolderNow(path) {
    try {
      const [folder, name] = await this.parentOf(path);
      if (await this.exists(folder, name)) return -this.errno.EEXIST;
      await folder.getDirectoryHandle(name, { create: true });
      return 0;
    } catch (error) {
      return -errnoOf(error, this.errno);
    }
  }
}

// The files of a folder upload, kept in the page. A save changes them here
// only; the page then offers the save's files as downloads. `disk` is the
// folder as it was read, which is what the player's disk holds until the
// player unpacks a download: a save's PLAYER.OLD is offered as the disk's
// PLAYER.DAT, however many saves of the position came before.
class UploadFolder extends OpenFiles {
  constructor(tree, name, offer, disk = tree) {
    super();
    this.tree = tree;
    this.name = name;
    this.offer = offer;
    this.disk = disk;
    this.changed = new Map();
    this.errno = null;
  }

  // A copy of `tree` whose folders are its own (the files' bytes are never
  // changed in place).
  static copyTree(tree) {
    return new Map(Array.from(tree, ([name, entry]) => [name, entry instanceof Map ? UploadFolder.copyTree(entry) : entry]));
  }

  // What the disk holds for the backup `name` in the folder `parts`: the
  // disk's file of the same name ending in .DAT, found without regard to
  // case; null where the disk has none.
  diskFormer(parts, name) {
    const found = this.entry(parts, this.disk);
    if (found.error || !(found.entry instanceof Map)) return null;
    const wanted = name.slice(0, -4).toLowerCase() + ".dat";
    for (const [other, entry] of found.entry) {
      if (other.toLowerCase() === wanted && !(entry instanceof Map)) return entry;
    }
    return null;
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

  entry(parts, tree = this.tree) {
    if (parts === null) return { error: "EACCES" };
    let entry = tree;
    for (const part of parts) {
      if (!(entry instanceof Map)) return { error: "ENOTDIR" };
      if (!entry.has(part)) return { error: "ENOENT" };
      entry = entry.get(part);
    }
    return { entry };
  }

  parentOf(path) {
    const parts = this.resolve(path);
    if (parts === null) return { error: "EACCES" };
    const name = parts.pop();
    const found = this.entry(parts);
    if (found.error) return { error: found.error };
    if (!(found.entry instanceof Map)) return { error: "ENOTDIR" };
    if (name === undefined) return { error: "EINVAL" };
    return { folder: found.entry, name, parts };
  }

  async isFolder(parts) {
    const found = this.entry(parts);
    if (found.error) return -this.errno[found.error];
    return found.entry instanceof Map ? 0 : -this.errno.ENOTDIR;
  }

  // What `path` names: 0 a folder, 1 a file, or -errno.
  async kindOf(path) {
    const found = this.entry(this.resolve(path));
    if (found.error) return -this.errno[found.error];
    return found.entry instanceof Map ? 0 : 1;
  }

  // The entries of `path`, or -errno.
  async list(path) {
    const found = this.entry(this.resolve(path));
    if (found.error) return -this.errno[found.error];
    if (!(found.entry instanceof Map)) return -this.errno.ENOTDIR;
    return Array.from(found.entry, ([name, entry]) => ({ name, kind: entry instanceof Map ? 0 : 1 }))
      .filter((entry) => !entry.name.includes("\n"));
  }

  async openForReading(path) {
    const found = this.entry(this.resolve(path));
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
    this.changed.delete(place.parts.concat(place.name).join("/"));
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

  // The page keeps the upload's files, and makes no folder among them.
  async createFolder() {
    return -this.errno.ENOSYS;
  }

  // The end of a save: its files, as they are now, go to the player.
  async syncFolder(path) {
    const folder = (this.resolve(path) || []).join("/");
    const files = [];
    for (const [changed, name] of this.changed) {
      const found = this.entry(splitPath(changed));
      if (!found.error && !(found.entry instanceof Map) && splitPath(changed).slice(0, -1).join("/") === folder) {
        const former = name.toLowerCase().endsWith(".old") ? this.diskFormer(splitPath(folder), name) : null;
        files.push({ name, bytes: former || found.entry });
      }
    }
    this.changed.clear();
    files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    if (files.length > 0) this.offer(folder, files);
    return 0;
  }
}

// A short-lived file of a save (the program's own names, ShortLivedFiles),
// or the browser's swap file of one that was being written.
const SHORT_LIVED = /^(tlx[0-9a-z]{5}\.tmp|tamberlx\.tmp)(\.crswap)?$/i;

// Removes from each save folder of the game folder `root` (a handle) what a
// save left there when its page went (a reload, a closed tab): its
// short-lived files. A save folder whose lock a page holds is saving now,
// and is left as it is.
async function removeLeftovers(root) {
  try {
    for await (const [name, folder] of root.entries()) {
      if (folder.kind !== "directory" || !SAVE_FOLDER.test(name)) continue;
      const lock = "tamberlyx " + root.name + "/" + name;
      const clean = async () => {
        for await (const [entry, file] of folder.entries()) {
          if (file.kind === "file" && SHORT_LIVED.test(entry)) await folder.removeEntry(entry).catch(() => {});
        }
      };
      if (!navigator.locks) await clean();
      else await navigator.locks.request(lock, { ifAvailable: true }, (held) => (held ? clean() : null));
    }
  } catch (error) {
    // A folder that cannot be listed is refused by the program itself.
  }
}

// What a run of the program reaches: the game folder, and the page's own
// storage (null where the browser gives the page none) under the paths that
// begin with PAGE_STORAGE.
class PageFolders {
  constructor(game, storage, onSaved = () => {}) {
    this.game = game;
    this.storage = storage;
    this.name = game.name;
    this.onSaved = onSaved;
  }

  // The numbers the program gave, for both.
  set errno(numbers) {
    this.game.errno = numbers;
    if (this.storage) this.storage.errno = numbers;
  }

  get errno() {
    return this.game.errno;
  }

  // The folder state paths name, "" where the page keeps none.
  stateFolder() {
    return this.storage ? PAGE_STORAGE + "/" + HISTORY_FOLDER : "";
  }

  // The folder that `path` is in, and the path within it.
  route(path) {
    if (!path.startsWith(PAGE_STORAGE)) return [this.game, path];
    if (!this.storage) return [null, path];
    return [this.storage, "/" + splitPath(path.slice(PAGE_STORAGE.length)).join("/")];
  }

  // The folder whose open file `handle` is.
  owner(handle) {
    return this.storage && this.storage.open.has(handle) ? this.storage : this.game;
  }

  get open() {
    return { get: (handle) => this.owner(handle).open.get(handle) };
  }

  async byPath(method, path, ...rest) {
    const [folder, inside] = this.route(path);
    if (!folder) return -this.errno.ENOENT;
    return folder[method](inside, ...rest);
  }

  currentFolder() { return this.game.currentFolder(); }
  forget() {
    this.game.forget();
    if (this.storage) this.storage.forget();
  }
  openElsewhere(path) { return this.game.shared ? openElsewhere(path) : false; }
  enterFolder(path) { return this.game.enterFolder(path); }
  lockFolder(path) { return this.game.lockFolder(path); }
  list(path) { return this.byPath("list", path); }
  openForReading(path) { return this.byPath("openForReading", path); }
  kindOf(path) { return this.byPath("kindOf", path); }
  createNew(path) { return this.byPath("createNew", path); }
  createFolder(path) { return this.byPath("createFolder", path); }
  remove(path) { return this.byPath("remove", path); }
  // A save of the game folder ends by syncing its save folder: the save is made.
  syncFolder(path) {
    if (!path.startsWith(PAGE_STORAGE)) this.onSaved(splitPath(path).pop() || "");
    return this.byPath("syncFolder", path);
  }
  read(handle, size) { return this.owner(handle).read(handle, size); }
  write(handle, bytes) { return this.owner(handle).write(handle, bytes); }
  close(handle) { return this.owner(handle).close(handle); }

  // A rename stays within one of the two.
  async rename(from, to) {
    const [source, fromInside] = this.route(from);
    const [target, toInside] = this.route(to);
    if (!source || source !== target) return -this.errno.EXDEV;
    return source.rename(fromInside, toInside);
  }
}

// The page's own storage (the origin's private file system) as a folder,
// or null where the browser gives the page none (an old browser, a private
// window that refuses it) or cannot write a file there from the page itself
// (a Safari whose files take writes only in a worker).
async function openPageStorage() {
  try {
    if (!navigator.storage || typeof navigator.storage.getDirectory !== "function") return null;
    if (!window.FileSystemFileHandle || typeof FileSystemFileHandle.prototype.createWritable !== "function") return null;
    const root = await navigator.storage.getDirectory();
    const folder = new HandleFolder(root);
    folder.name = "";
    return folder;
  } catch (error) {
    return null;
  }
}
