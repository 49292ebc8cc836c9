#include "platform/windows/FolderDialog.h"

#include <windows.h>
// The shell's headers need windows.h first.
#include <objbase.h>
#include <shobjidl.h>

#include <memory>
#include <optional>

#include "platform/windows/SystemLibrary.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsFileSystem.h"
#include "storage/GameFolder.h"

namespace tamberlyx {

namespace {

constexpr const wchar_t* kDialogTitle = L"Choose the game's folder, the one that holds SAVE1 to SAVE4";
constexpr const wchar_t* kMessageTitle = L"Tamberlyx";
constexpr const char* kChooseAgain = "Choose the game's folder, the one that holds SAVE1 to SAVE4.";

// The class of the shell's open dialog, as Windows registers it. Named here,
// the program takes this one identifier, not the 40 KB table of every
// identifier of the shell that the uuid library's CLSID_FileOpenDialog is in.
constexpr CLSID kFileOpenDialog = {0xdc1c5a9c, 0xe88a, 0x4dde, {0xa5, 0xa1, 0x60, 0xf8, 0x2a, 0x20, 0xae, 0xf7}};

// The calls of COM, the shell and the windows that the dialog and the
// message boxes need, looked up the first time the program asks.
struct DialogCalls {
  decltype(&CoInitializeEx) initialize = nullptr;
  decltype(&CoUninitialize) uninitialize = nullptr;
  decltype(&CoCreateInstance) create = nullptr;
  decltype(&CoTaskMemFree) free = nullptr;
  decltype(&SHCreateItemFromParsingName) item_named = nullptr;
  decltype(&MessageBoxW) message_box = nullptr;
};

const DialogCalls& Calls() {
  static const DialogCalls calls = [] {
    constexpr const wchar_t* kCom = L"ole32.dll";
    DialogCalls found;
    found.initialize = SystemFunction<decltype(CoInitializeEx)>(kCom, "CoInitializeEx");
    found.uninitialize = SystemFunction<decltype(CoUninitialize)>(kCom, "CoUninitialize");
    found.create = SystemFunction<decltype(CoCreateInstance)>(kCom, "CoCreateInstance");
    found.free = SystemFunction<decltype(CoTaskMemFree)>(kCom, "CoTaskMemFree");
    found.item_named =
        SystemFunction<decltype(SHCreateItemFromParsingName)>(L"shell32.dll", "SHCreateItemFromParsingName");
    found.message_box = SystemFunction<decltype(MessageBoxW)>(L"user32.dll", "MessageBoxW");
    return found;
  }();
  return calls;
}

// True when COM and the shell give every call the dialog makes.
bool DialogCanShow() {
  const DialogCalls& calls = Calls();
  return calls.initialize && calls.uninitialize && calls.create && calls.free && calls.item_named;
}

struct ReleaseObject {
  void operator()(IUnknown* object) const { object->Release(); }
};

// A COM object of the shell, released when it goes.
template <class Interface>
using Held = std::unique_ptr<Interface, ReleaseObject>;

// The dialog's objects live in a single-threaded apartment of this thread,
// for as long as one question lasts.
class Apartment {
 public:
  Apartment() : joined_(Calls().initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~Apartment() {
    if (SUCCEEDED(joined_)) Calls().uninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  HRESULT joined_;
};

std::wstring Wide(const std::string& text) {
  const std::u16string wide = Utf16FromUtf8(text);
  return {wide.begin(), wide.end()};
}

// The console's window owns what the program shows, so that it comes up in
// front of it; where the console has no window of its own, the desktop does.
HWND Owner() { return GetConsoleWindow(); }

void SayWhy(const std::string& refusal) {
  if (Calls().message_box == nullptr) return;
  const std::wstring text = Wide(refusal + "\n\n" + kChooseAgain);
  Calls().message_box(Owner(), text.c_str(), kMessageTitle, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

// Says why the folder was refused and offers `game`, the game's folder it
// names; true for Yes.
bool OfferGame(const std::string& refusal, const std::string& game) {
  if (Calls().message_box == nullptr) return false;
  const std::wstring text = Wide(refusal + "\n\nOpen the game's folder " + game + " instead?");
  return Calls().message_box(Owner(), text.c_str(), kMessageTitle, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) ==
         IDYES;
}

void OpenAt(IFileOpenDialog& dialog, const std::string& folder) {
  IShellItem* item = nullptr;
  if (FAILED(Calls().item_named(Wide(folder).c_str(), nullptr, IID_PPV_ARGS(&item)))) return;
  const Held<IShellItem> held(item);
  dialog.SetFolder(item);
}

// The file system's name of the folder the player chose in `dialog`.
std::optional<std::string> ChosenFolder(IFileOpenDialog& dialog) {
  IShellItem* item = nullptr;
  if (FAILED(dialog.GetResult(&item))) return std::nullopt;
  const Held<IShellItem> held(item);
  PWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
  const std::u16string wide(name, name + lstrlenW(name));
  Calls().free(name);
  return Utf8FromUtf16(wide);
}

bool HasConsoleInput() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
}

}  // namespace

FolderAnswer AskForGameFolder(const std::string& refusal, const std::string& start_folder) {
  if (!HasConsoleInput()) return {};
  WindowsFileSystem files;
  // The folder the refusal names as the game's is offered first.
  if (!refusal.empty() && IsGameFolder(files, start_folder)) {
    if (OfferGame(refusal, start_folder)) return {FolderOutcome::kChosen, start_folder};
  } else if (!refusal.empty()) {
    SayWhy(refusal);
  }
  // Without COM and the shell there is no dialog to show: nothing asks.
  if (!DialogCanShow()) return {};
  const Apartment apartment;
  IFileOpenDialog* created = nullptr;
  if (FAILED(Calls().create(kFileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created)))) return {};
  const Held<IFileOpenDialog> dialog(created);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  dialog->SetTitle(kDialogTitle);
  if (!start_folder.empty()) OpenAt(*dialog, start_folder);
  const HRESULT shown = dialog->Show(Owner());
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {FolderOutcome::kCancelled, ""};
  if (FAILED(shown)) return {};
  const std::optional<std::string> chosen = ChosenFolder(*dialog);
  if (!chosen) return {};
  return {FolderOutcome::kChosen, *chosen};
}

}  // namespace tamberlyx
