#pragma once
// Command line, program file, clocks, priorities and the program's end.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/WinTypes.h"
#include "platform/text/DateTime.h"

// Called first by main. programName: internal name of the program ("pelorin"); empty takes
// the file name of argv[0].
void InitProcess(int argc, char** argv, const std::string& programName = "");
// Test hook: sets the arguments as if the program had been started with them.
void SetProcessArgs(const std::vector<std::string>& argv, const std::string& programName = "");

// "<program in Windows form>" then the arguments joined by blanks; an argument with a blank in
// double quotes; absolute host paths in Windows form.
LPCWSTR GetCommandLineW();
LPCSTR GetCommandLineA();
WideString ParamStrW(int i);  // 0: program file (Windows form, name + ".exe")
AnsiString ParamStr(int i);
int ParamCount();
DWORD GetModuleFileNameW(HINSTANCE module, LPWSTR buf, DWORD size);
DWORD GetModuleFileNameA(HINSTANCE module, LPSTR buf, DWORD size);
std::string ProgramHostPath();  // real host path of the running program
std::string ProgramName();      // internal name, no extension

// Milliseconds since start (wraps at 2^32). Test hook: a fake clock.
DWORD GetTickCount();
uint64_t GetTickCount64();
void SetFakeTickCount(bool on, uint64_t ms = 0);
void AdvanceFakeClock(uint64_t ms);  // moves the fake tick count and the fake Now()
BOOL QueryPerformanceCounter(int64_t* count);
BOOL QueryPerformanceFrequency(int64_t* freq);
// Cycle counter (rdtsc where there is one, else nanoseconds); hook for tests.
uint64_t ReadTimeStampCounter();
void SetTimeStampCounterHook(std::function<uint64_t()> hook);
void Sleep(DWORD ms);  // with the fake clock: advances it instead of sleeping

// Local time now; test hook: a fixed value (0 = the real clock).
TDateTime Now();
void SetFakeNow(TDateTime value);

constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100;
constexpr int THREAD_PRIORITY_IDLE = -15, THREAD_PRIORITY_LOWEST = -2,
              THREAD_PRIORITY_BELOW_NORMAL = -1, THREAD_PRIORITY_NORMAL = 0,
              THREAD_PRIORITY_ABOVE_NORMAL = 1, THREAD_PRIORITY_HIGHEST = 2,
              THREAD_PRIORITY_TIME_CRITICAL = 15;
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
// The value set is remembered and given back even where the host refuses it.
DWORD GetPriorityClass(HANDLE process);
BOOL SetPriorityClass(HANDLE process, DWORD cls);
int GetThreadPriority(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
DWORD GetCurrentProcessId();

// Finalisations run in reverse order of registration by Halt (once each).
void AddFinalization(std::function<void()> fn);
void RunFinalizations();
[[noreturn]] void Halt(int code);
[[noreturn]] void ExitProcess(UINT code);
