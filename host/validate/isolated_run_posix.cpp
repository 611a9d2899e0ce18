/* isolated_run_posix.cpp - the work in a forked child: a pipe for what
 * it prints and one for its result, a processor-time limit the kernel
 * keeps, the clock as a backstop the parent keeps, and how the child
 * ended. */
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <streambuf>

#include "isolated_run.h"
#include "isolated_run_here.h"

namespace {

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
}  // namespace

void ReportPartialResult(const std::string &result) {
  if (partialAnswer < 0) return;
  const std::string line = result + "\n";
  WriteAll(partialAnswer, line.data(), line.size());
}

bool RunIsolated(const std::function<std::string(std::ostream &out)> &work, std::ostream *out, std::string *result,
                 std::string *how, unsigned timeLimitSeconds) {
  result->clear();
  how->clear();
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
}
