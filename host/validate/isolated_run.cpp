/* isolated_run.cpp - fork, a pipe for what the child prints and one for its
 * result, and how the child ended. */
#include "isolated_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <streambuf>

#ifndef _WIN32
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

std::string ReadAll(int fd, std::ostream *forward) {
  std::string all;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buffer, static_cast<size_t>(n));
    if (forward) forward->write(buffer, n).flush();
  }
  return all;
}
#endif

std::string RunHere(const std::function<std::string(std::ostream &)> &work, std::ostream *out) {
  NullBuffer nothing;
  std::ostream sink(&nothing);
  return work(out ? *out : sink);
}

}  // namespace

bool RunIsolated(const std::function<std::string(std::ostream &out)> &work, std::ostream *out,
                 std::string *result, std::string *how) {
  result->clear();
  how->clear();
#ifdef _WIN32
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
    close(printed[0]);
    close(answer[0]);
    FdBuffer buffer(printed[1]);
    std::ostream stream(&buffer);
    std::string text = work(stream);
    close(printed[1]);
    WriteAll(answer[1], text.data(), text.size());
    close(answer[1]);
    // exit, not _exit: the sanitizers' checks at exit (LeakSanitizer's among
    // them) run now and answer through the exit status.
    std::exit(0);
  }
  close(printed[1]);
  close(answer[1]);
  ReadAll(printed[0], out);
  close(printed[0]);
  *result = ReadAll(answer[0], nullptr);
  close(answer[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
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
