// The server of the windows: the page, its assets, the help folder's pages,
// the window tree of each clerk (GET /state) and the way back for events
// (the page's websocket, or POST /event), on the loopback interface only.
// Every request carries the session's random token (?token=...); a request
// whose Host or Origin is not the server's own is refused.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/web/clerk.h"

namespace ui::web {

struct ServerOptions {
  unsigned short port = 0;  // 0: the system picks one
  OfficeFactory office;     // one company's windows: a new office for each clerk
  std::filesystem::path helpFolder;  // empty: no help pages
};

class Server {
 public:
  explicit Server(ServerOptions options);  // listens at once; std::runtime_error when it cannot
  ~Server();                                // ends every clerk as a closed tab would
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  unsigned short Port() const;
  const std::string& Token() const;
  // "http://127.0.0.1:PORT/?token=...".
  std::string Address() const;
  // Serves until Stop (from another thread or a signal's handler thread).
  void Run();
  void Stop();

  struct Impl;  // the sessions' too

 private:
  std::shared_ptr<Impl> impl_;
};

// The page's files: "index.html", "page.js", "page.css"; null for another name.
const std::string* PageAsset(const std::string& name);

}  // namespace ui::web
