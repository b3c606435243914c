#include "support/loopback_http_server.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace vigilato::testing {
namespace {

// Safety net: a held reply is given up after this long even if the test forgets to end.
constexpr auto kLongestHold = std::chrono::seconds(60);

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool IsServerBookkeeping(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

ReceivedRequest Record(const httplib::Request& request) {
  ReceivedRequest received{request.method, request.path, {}, request.body};
  for (const auto& [name, value] : request.headers) {
    if (!IsServerBookkeeping(name)) received.headers.emplace(name, value);
  }
  return received;
}

}  // namespace

std::string ReceivedRequest::Header(std::string_view name) const {
  for (const auto& [header, value] : headers) {
    if (SameNameIgnoringCase(header, name)) return value;
  }
  return {};
}

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<httplib::Server>()) {
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    CannedReply reply;
    Answer(Record(request), reply);
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    response.set_content(reply.body, reply.content_type);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  // A reply of megabytes to a client slowed down by a busy machine (Wine, parallel builds) may wait longer
  // than the library's five seconds for the socket to take more; the tests time the client, not this.
  server_->set_write_timeout(std::chrono::seconds(60));
  // The socket listens from here on, so a client may connect before the accepting thread runs.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the loopback server could not bind");
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server that is already running, so the destructor must not come earlier.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() > give_up) std::terminate();  // cannot stop a server never started
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  released_.notify_all();
  server_->stop();
  listener_.join();
}

std::string LoopbackHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::SetReply(CannedReply reply) {
  const std::lock_guard guard(lock_);
  reply_ = std::move(reply);
}

void LoopbackHttpServer::ReleaseHeldReplies() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  released_.notify_all();
}

std::vector<ReceivedRequest> LoopbackHttpServer::Requests() const {
  const std::lock_guard guard(lock_);
  return requests_;
}

void LoopbackHttpServer::Answer(const ReceivedRequest& request, CannedReply& reply) {
  std::unique_lock guard(lock_);
  requests_.push_back(request);
  reply = reply_;
  if (reply.never_answer) released_.wait_for(guard, kLongestHold, [this] { return stopping_; });
}

std::string GzipCompress(std::string_view bytes) {
  z_stream stream{};
  constexpr int kGzipWindowBits = 15 + 16;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string compressed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  const int result = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  compressed.resize(stream.total_out);
  return compressed;
}

int UnusedLoopbackPort() {
  const LoopbackHttpServer probe;
  return probe.Port();  // the probe closes its socket when it goes
}

}  // namespace vigilato::testing
