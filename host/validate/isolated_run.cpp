/* isolated_run.cpp - a child process (fork natively, CreateProcess in the
 * Windows build), a pipe for what the child prints and one for its result,
 * a time limit, and how the child ended. */
#include "isolated_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

/* Discards what is printed when nobody reads it. */
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == EOF ? 0 : c; }
};

#ifndef _WIN32
/* The time limit counts the child's CPU time, so that a verdict does not
 * change with the machine's load; the wall clock only backs it up, for a
 * child that waits instead of running, at this many times the limit. (The
 * Windows build, which runs only under Wine here, goes by the clock.) */
const unsigned kWallClockFactor = 5;
/* Past its CPU limit a child gets SIGXCPU, which it may catch; this many
 * seconds more and the kernel ends it. */
const unsigned kCpuGraceSeconds = 1;

std::string TimedOutAfter(unsigned cpuSeconds) {
  return std::string(kTimedOut) + " after " + std::to_string(cpuSeconds) + " s of processor time, or " +
         std::to_string(cpuSeconds * kWallClockFactor) + " s on the clock (a module that hangs?)";
}

void WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

/* An unbuffered stream buffer over a file descriptor: every character is on
 * its way before the next one is printed. */
class FdBuffer : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd) {}

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    char byte = static_cast<char>(c);
    WriteAll(fd_, &byte, 1);
    return c;
  }
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    WriteAll(fd_, s, static_cast<size_t>(n));
    return n;
  }

 private:
  int fd_;
};

/* The write end of the answer pipe in an isolated child, -1 elsewhere. */
int partialAnswer = -1;

/* Reads both pipes until the child closes them, forwarding what it prints,
 * or until the time limit (0: none) passes; false then. */
bool Collect(int printedFd, int answerFd, std::ostream *forward, std::string *answered, unsigned timeLimitSeconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeLimitSeconds);
  pollfd fds[2] = {{printedFd, POLLIN, 0}, {answerFd, POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    int wait = -1;
    if (timeLimitSeconds) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left < 1000 ? left : 1000);
    }
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    for (pollfd &p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        p.fd = -1;
        --open;
        continue;
      }
      if (p.fd == printedFd) {
        if (forward) forward->write(buffer, n).flush();
      } else {
        answered->append(buffer, static_cast<size_t>(n));
      }
    }
  }
  return true;
}

/* The last result the child finished writing: a line cut short by its end
 * is no result. */
std::string LastWholeLine(const std::string &text) {
  size_t end = text.rfind('\n');
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos || start >= end ? 0 : start + 1;
  return text.substr(start, end - start);
}
#endif

std::string RunHere(const std::function<std::string(std::ostream &)> &work, std::ostream *out) {
  NullBuffer nothing;
  std::ostream sink(&nothing);
  return work(out ? *out : sink);
}

#ifdef _WIN32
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
#endif

}  // namespace

const char kTimedOut[] = "timed out";

void ReportPartialResult(const std::string &result) {
#ifdef _WIN32
  (void)result;
#else
  if (partialAnswer < 0) return;
  const std::string line = result + "\n";
  WriteAll(partialAnswer, line.data(), line.size());
#endif
}

#ifdef _WIN32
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
#endif

bool RunIsolated(const std::function<std::string(std::ostream &out)> &work, std::ostream *out, std::string *result,
                 std::string *how, unsigned timeLimitSeconds) {
  result->clear();
  how->clear();
#ifdef _WIN32
  (void)timeLimitSeconds;
  *result = RunHere(work, out);
  return true;
#else
  int printed[2], answer[2];
  if (pipe(printed) != 0) {
    *result = RunHere(work, out);
    return true;
  }
  if (pipe(answer) != 0) {
    close(printed[0]);
    close(printed[1]);
    *result = RunHere(work, out);
    return true;
  }
  if (out) out->flush();
  std::cout.flush();
  std::fflush(nullptr);  // nothing buffered may be written twice
  pid_t child = fork();
  if (child < 0) {
    for (int fd : {printed[0], printed[1], answer[0], answer[1]}) close(fd);
    *result = RunHere(work, out);
    return true;
  }
  if (child == 0) {
    if (timeLimitSeconds) {
      rlimit cpu{timeLimitSeconds, timeLimitSeconds + kCpuGraceSeconds};
      setrlimit(RLIMIT_CPU, &cpu);
    }
    close(printed[0]);
    close(answer[0]);
    partialAnswer = answer[1];
    FdBuffer buffer(printed[1]);
    std::ostream stream(&buffer);
    std::string text;
    // The child never returns into the caller's code, whatever the work
    // throws: it ends here, saying why.
    try {
      text = work(stream);
    } catch (const std::bad_alloc &) {
      stream << "\nout of memory\n";
      std::_Exit(3);
    } catch (const std::exception &e) {
      stream << "\nstopped: " << e.what() << "\n";
      std::_Exit(3);
    }
    close(printed[1]);
    ReportPartialResult(text);
    close(answer[1]);
    // exit, not _exit: the sanitizers' checks at exit (LeakSanitizer's among
    // them) run now and answer through the exit status.
    std::exit(0);
  }
  close(printed[1]);
  close(answer[1]);
  // The parent keeps the time: a module can ignore or block any signal the
  // child could set itself, but not SIGKILL from outside.
  std::string answered;
  bool timedOut = !Collect(printed[0], answer[0], out, &answered, timeLimitSeconds * kWallClockFactor);
  if (timedOut) kill(child, SIGKILL);
  close(printed[0]);
  close(answer[0]);
  int status = 0;
  rusage used{};
  while (wait4(child, &status, 0, &used) < 0 && errno == EINTR) {}
  *result = LastWholeLine(answered);
  // Ended by the kernel at its CPU limit: SIGXCPU, or SIGKILL at the hard one.
  const long cpuSeconds = used.ru_utime.tv_sec + used.ru_stime.tv_sec;
  if (timeLimitSeconds && WIFSIGNALED(status) &&
      (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpuSeconds >= long(timeLimitSeconds))))
    timedOut = true;
  if (timedOut) {
    *how = TimedOutAfter(timeLimitSeconds);
    return false;
  }
  if (WIFSIGNALED(status)) {
    int signal = WTERMSIG(status);
    *how = "crashed with signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    *how = "ended with exit status " + std::to_string(WEXITSTATUS(status)) + " (a sanitizer's report above?)";
    return false;
  }
  return true;
#endif
}
