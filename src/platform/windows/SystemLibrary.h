#pragma once

namespace tamberlyx {

// The address of the function `name` of the DLL `library` of Windows' own
// folder (System32), the DLL loaded the first time one of its functions is
// asked for and kept until the program ends; nullptr where either is missing.
// The program imports only kernel32 and the C runtime: the DLLs that only the
// folder dialog, the message boxes, the registry's records, the random
// numbers of a lock or the Restart Manager need are loaded by the run that
// needs them, never at every start.
void (*SystemFunctionAddress(const wchar_t* library, const char* name))();

// SystemFunctionAddress as a pointer to `Function`, the type of the system's
// declaration of it (decltype(RegGetValueW)), so that calls are checked.
template <class Function>
Function* SystemFunction(const wchar_t* library, const char* name) {
  // A function of no arguments is the type a cast between function types may pass.
  return reinterpret_cast<Function*>(SystemFunctionAddress(library, name));
}

}  // namespace tamberlyx
