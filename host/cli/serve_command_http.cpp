/* serve_command_http.cpp - `gaugehost serve` on cpp-httplib (POSIX): the
 * page's files, the panel's folder under panel/, and two small answers the
 * page asks for, gaugehost/panel.json (the panel file and its bitmaps, and
 * their version) and gaugehost/version. Ctrl-C (SIGINT) or SIGTERM ends it:
 * both are blocked in every thread and waited for by the main one, which
 * then stops the server, so no handler runs inside the server's code. */
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "serve_command.h"
#include "served_folder.h"

namespace {

const char *const kLoopback = "127.0.0.1";
const char *const kPanelPrefix = "/panel/";
const char *const kServedHeader = "X-Gaugehost-Serve";
/* Requests the server answers at once, so that a reload never waits on a
 * busy thread: the page's few files and the version asked for 4 a second. */
const size_t kThreads = 8;

/* The name before the port of a Host header, lower case; "[::1]" keeps its
 * brackets. */
std::string HostName(const std::string &header) {
  std::string name = header;
  const size_t bracket = name.rfind(']');
  const size_t colon = name.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) name.resize(colon);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

bool AllowedHost(const std::string &header, const std::vector<std::string> &more) {
  const std::string name = HostName(header);
  if (name == kLoopback || name == "localhost" || name == "[::1]") return true;
  for (std::string allowed : more) {
    std::transform(allowed.begin(), allowed.end(), allowed.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == allowed) return true;
  }
  return false;
}

const char *ContentType(const std::filesystem::path &file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".wasm") return "application/wasm";
  if (extension == ".bmp") return "image/bmp";
  if (extension == ".cfg" || extension == ".md") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

void Refuse(httplib::Response &res, int status, const std::string &why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
}

/* Answers with the file `request` names in `folder`, or refuses it. */
void SendFile(const ServedFolder &folder, const std::string &request, httplib::Response &res) {
  std::filesystem::path file;
  std::string error;
  if (!ResolveServedFile(folder, request, &file, &error)) return Refuse(res, 404, request + ": " + error);
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return Refuse(res, 500, request + ": could not be read");
  // Edited files must be asked for again, never taken from the cache.
  res.set_header("Cache-Control", "no-store");
  res.set_content(bytes, ContentType(file));
}

std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      const char *hex = "0123456789abcdef";
      out += std::string("\\u00") + hex[c >> 4] + hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string PanelJson(const ServedFolder &panel) {
  std::string json = "{\"panel\":" + JsonString(panel.panelName) + ",\"files\":[";
  const std::vector<std::string> files = ServedPanelFiles(panel);
  for (size_t i = 0; i < files.size(); ++i) json += (i ? "," : "") + JsonString(files[i]);
  return json + "],\"version\":" + JsonString(ServedVersion(panel)) + "}";
}

}  // namespace

int RunServeCommand(const ServeCommand &command) {
  ServedFolder panel, page;
  std::string error;
  if (!OpenServedFolder(command.file, &panel, &error)) {
    std::cerr << "gaugehost serve: " << error << "\n";
    return 1;
  }
  if (!OpenServedFolder((std::filesystem::path(command.webDir) / "index.html").string(), &page, &error)) {
    std::cerr << "gaugehost serve: no page to serve: " << error << " (build it with make, or give --web DIR)\n";
    return 1;
  }

  // Blocked before the server's threads start, so that they inherit it.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  const std::vector<std::string> hosts = command.hosts;
  server.set_pre_routing_handler([hosts](const httplib::Request &req, httplib::Response &res) {
    if (AllowedHost(req.get_header_value("Host"), hosts)) return httplib::Server::HandlerResponse::Unhandled;
    Refuse(res, 403, "this server answers only for 127.0.0.1 and localhost (see --allow-host)");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/gaugehost/panel.json", [&panel](const httplib::Request &, httplib::Response &res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(PanelJson(panel), "application/json");
  });
  server.Get("/gaugehost/version", [&panel](const httplib::Request &, httplib::Response &res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(ServedVersion(panel), "text/plain");
  });
  server.Get("/(.*)", [&panel, &page](const httplib::Request &req, httplib::Response &res) {
    const std::string &path = req.path;
    if (path.rfind(kPanelPrefix, 0) == 0) return SendFile(panel, path.substr(std::string(kPanelPrefix).size()), res);
    SendFile(page, path == "/" ? "index.html" : path.substr(1), res);
    // How the page knows it is served by gaugehost serve, without asking
    // for a file another server would answer 404 (which the browser logs).
    res.set_header(kServedHeader, "1");
  });

  int port = command.port;
  if (port == 0) {
    port = server.bind_to_any_port(kLoopback);
  } else if (!server.bind_to_port(kLoopback, port)) {
    port = -1;
  }
  if (port < 0) {
    std::cerr << "gaugehost serve: cannot listen on " << kLoopback << ":" << command.port
              << " (taken? --port 0 takes any free one)\n";
    return 1;
  }
  std::cout << "gaugehost serve: " << (panel.folder / panel.panelName).string() << " at http://" << kLoopback << ":"
            << port << "/ (Ctrl-C ends it)" << std::endl;
  std::thread listening([&server] { server.listen_after_bind(); });
  int signal = 0;
  sigwait(&stops, &signal);
  server.stop();
  listening.join();
  std::cout << "gaugehost serve: stopped" << std::endl;
  return 0;
}
