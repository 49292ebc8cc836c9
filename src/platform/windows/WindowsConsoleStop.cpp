#include "platform/windows/WindowsConsoleStop.h"

#include <windows.h>

#include <csignal>

namespace tamberlyx {

namespace {

HANDLE g_stop_event = nullptr;
volatile LONG g_stop_signal = 0;
HANDLE g_input = nullptr;
HANDLE g_user_buffer = nullptr;
DWORD g_user_input_mode = 0;

int SignalFor(DWORD control_type) {
  switch (control_type) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;
  }
}

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI OnControlEvent(DWORD control_type) {
  InterlockedCompareExchange(&g_stop_signal, SignalFor(control_type), 0);
  SetEvent(g_stop_event);
  if (control_type == CTRL_C_EVENT || control_type == CTRL_BREAK_EVENT) return TRUE;
  // For a closing window, log-off and shut-down Windows ends the process as
  // soon as this returns: wait here while the main thread restores and ends it.
  Sleep(INFINITE);
  return TRUE;
}

void RestoreConsole() {
  if (g_user_buffer != nullptr) SetConsoleActiveScreenBuffer(g_user_buffer);
  if (g_input != nullptr) SetConsoleMode(g_input, g_user_input_mode);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  RestoreConsole();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void WatchStopEvents(void* input, void* user_buffer, unsigned long user_input_mode) {
  g_input = input;
  g_user_buffer = user_buffer;
  g_user_input_mode = user_input_mode;
  if (g_stop_event == nullptr) g_stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetUnhandledExceptionFilter(OnCrash);
  std::signal(SIGABRT, OnAbort);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

int StopRequested() { return static_cast<int>(g_stop_signal); }

void* StopEvent() { return g_stop_event; }

void StopWatching() {
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  SetUnhandledExceptionFilter(nullptr);
  std::signal(SIGABRT, SIG_DFL);
  g_input = nullptr;
  g_user_buffer = nullptr;
}

}  // namespace tamberlyx
