/* isolated_run_win32.cpp - the Windows build has no fork: a child is the
 * caller's own program started again (CreateProcess) with a flag that names
 * the work, with a pipe for what it prints, its result on its standard
 * error, a time limit on the clock, and how it ended. RunIsolated runs its
 * work here. */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "isolated_run.h"
#include "isolated_run_here.h"

namespace {

/* Prefixes the child's result on its standard error, where Wine may also
 * write a line of its own. */
const char kResultMark[] = "\n@child-result ";

/* One argument as the C runtime's command-line parser reads it back:
 * quoted, with the backslashes before a quote doubled. */
std::string Quote(const std::string &arg) {
  std::string quoted = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    quoted.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    quoted += c;
  }
  quoted.append(slashes * 2, '\\');
  return quoted + "\"";
}

/* Reads what a pipe holds now, without waiting; false once it is closed. */
bool Drain(HANDLE pipe, std::string *into, std::ostream *forward) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
  char buffer[4096];
  while (available > 0) {
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr) || got == 0)
      return false;
    available -= got;
    if (into) into->append(buffer, got);
    if (forward) forward->write(buffer, got).flush();
  }
  return true;
}

std::string DescribeException(DWORD code) {
  const char *name = code == 0xC0000005   ? "access violation"
                     : code == 0xC00000FD ? "stack overflow"
                     : code == 0xC0000094 ? "integer division by zero"
                     : code == 0xC000001D ? "illegal instruction"
                     : code == 0x80000003 ? "breakpoint"
                     : code == 0xC0000409 ? "stack buffer overrun"
                                          : "exception";
  char text[80];
  std::snprintf(text, sizeof text, "crashed with exception 0x%08lX (%s)", static_cast<unsigned long>(code), name);
  return text;
}
}  // namespace

void ReportPartialResult(const std::string &) {}

std::string OwnProgram() {
  char path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

void ReportChildResult(const std::string &result) {
  std::fflush(stdout);
  std::cout.flush();
  std::string text = kResultMark + result + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

namespace {
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS *e) {
  TerminateProcess(GetCurrentProcess(), e->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

void EndChildOnCrash() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnCrash);
}

bool RunChildProgram(const std::string &program, const std::vector<std::string> &arguments, std::ostream *out,
                     std::string *result, std::string *how, unsigned timeLimitSeconds) {
  result->clear();
  how->clear();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    *how = "could not be started (no pipe)";
    return false;
  }
  if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    *how = "could not be started (no pipe)";
    return false;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  std::string line = Quote(program);
  for (const std::string &arg : arguments) line += " " + Quote(arg);
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION child = {};
  if (out) out->flush();
  BOOL started = CreateProcessA(program.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &child);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    *how = "could not be started (" + program + ", error " + std::to_string(GetLastError()) + ")";
    return false;
  }

  std::string errors;
  // The Windows build runs only under Wine here, whose processor times for a
  // child are not to be trusted through qemu-user (they come out larger than
  // the time that has passed): it goes by the clock.
  const ULONGLONG deadline = GetTickCount64() + timeLimitSeconds * 1000ull;
  bool timedOut = false;
  for (;;) {
    Drain(outRead, nullptr, out);
    Drain(errRead, &errors, nullptr);
    if (WaitForSingleObject(child.hProcess, 20) == WAIT_OBJECT_0) break;
    if (timeLimitSeconds && GetTickCount64() > deadline) {
      TerminateProcess(child.hProcess, 1);
      WaitForSingleObject(child.hProcess, INFINITE);
      timedOut = true;
      break;
    }
  }
  // The child has ended: what it wrote last is still in the pipes. Reading
  // stops when they are empty, not at their end, which may never come: a
  // helper the child made Wine start (its desktop process) can hold the
  // pipes open after the child is gone.
  Drain(outRead, nullptr, out);
  Drain(errRead, &errors, nullptr);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);

  size_t mark = errors.rfind(kResultMark);
  if (mark != std::string::npos) {
    size_t from = mark + std::strlen(kResultMark);
    size_t end = errors.find('\n', from);
    *result = errors.substr(from, end == std::string::npos ? std::string::npos : end - from);
  }
  if (timedOut) {
    *how = std::string(kTimedOut) + " after " + std::to_string(timeLimitSeconds) +
           " s on the clock (a module that hangs?)";
    return false;
  }
  if (status >= 0xC0000000u || status == 0x80000003u) {
    *how = DescribeException(status);
    return false;
  }
  if (status != 0) {
    *how = "ended with exit status " + std::to_string(status);
    return false;
  }
  return true;
}
bool RunIsolated(const std::function<std::string(std::ostream &out)> &work, std::ostream *out, std::string *result,
                 std::string *how, unsigned timeLimitSeconds) {
  result->clear();
  how->clear();
  (void)timeLimitSeconds;
  *result = RunHere(work, out);
  return true;
}
