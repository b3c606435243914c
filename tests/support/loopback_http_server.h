// A small HTTP server on 127.0.0.1 (cpp-httplib) for tests of HTTP clients: it answers every GET and POST
// with one canned reply and records what it received.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace vigilato::testing {

struct ReceivedRequest {
  std::string method;
  std::string path;
  // Header names as sent; the server's own bookkeeping entries (remote and local address) are left out.
  std::multimap<std::string, std::string> headers;
  std::string body;

  // The value of the first header of that name (names compared without regard to case), or "".
  std::string Header(std::string_view name) const;
};

struct CannedReply {
  CannedReply() = default;
  CannedReply(int status_code, std::string reply_body, std::string type = "application/json",
              std::multimap<std::string, std::string> extra_headers = {})
      : status(status_code),
        body(std::move(reply_body)),
        content_type(std::move(type)),
        headers(std::move(extra_headers)) {}
  // A reply held back until the server goes.
  static CannedReply NeverAnswered() {
    CannedReply reply;
    reply.never_answer = true;
    return reply;
  }

  int status = 200;
  std::string body = "[]";
  // A compressible type such as application/json is gzip-compressed by the server when the client
  // accepts gzip; application/octet-stream never is.
  std::string content_type = "application/json";
  std::multimap<std::string, std::string> headers;
  // Holds the reply back until the server is destroyed, for time-out tests.
  bool never_answer = false;
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;

  void SetReply(CannedReply reply);
  std::vector<ReceivedRequest> Requests() const;
  // Answers the replies held back (CannedReply::NeverAnswered) now, and any later ones at once, so a
  // test whose client did not give up can still end.
  void ReleaseHeldReplies();

 private:
  void Answer(const ReceivedRequest& request, CannedReply& reply);

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread listener_;
  mutable std::mutex lock_;
  std::condition_variable released_;
  bool stopping_ = false;
  CannedReply reply_;
  std::vector<ReceivedRequest> requests_;
};

// `bytes` compressed in the gzip format.
std::string GzipCompress(std::string_view bytes);

// A port on 127.0.0.1 where nothing listens (one that was just free).
int UnusedLoopbackPort();

}  // namespace vigilato::testing
