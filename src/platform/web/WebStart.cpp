#include "platform/web/WebStart.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tamberlyx {

namespace {

// The opened folder's name, in a buffer the caller frees.
EM_JS(char*, web_folder_name, (), {
  const name = Module.page.folderName || "game";
  const size = lengthBytesUTF8(name) + 1;
  const buffer = _malloc(size);
  stringToUTF8(name, buffer, size);
  return buffer;
});

}  // namespace

// The page's own files live in memory; only the opened folder is the
// player's. The name is a folder of that memory, entered.
WebStart::WebStart(int& /*argc*/, char**& /*argv*/) {
  char* name = web_folder_name();
  std::string folder = std::string("/") + name;
  std::free(name);
  // '/' kept out, so that the name stays one name.
  std::replace(folder.begin() + 1, folder.end(), '/', '_');
  if (folder == "/." || folder == "/..") return;
  if (mkdir(folder.c_str(), 0755) == 0) chdir(folder.c_str());
}

}  // namespace tamberlyx
