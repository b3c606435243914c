#include "publish/http_transfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "common/text.h"
#include "platform/process_memory.h"
#include "publish/abastix_error.h"

namespace vigilato {
namespace {

constexpr long kStatusOk = 200;
constexpr long kFirstNonSuccessStatus = 300;
// The service answers a list of at most twenty products with a few kilobytes. A reply this large is no
// answer of the service, and reading on would only fill the memory (and the client log) with it.
constexpr std::size_t kLargestReplyBytes = std::size_t{64} << 20;

// libcurl wants its global set-up done once per process, before any handle, and not concurrently.
void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw AbastixError("curl_global_init failed");
  });
}

struct EasyHandleCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleCleanup>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListCleanup>;

void Append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw AbastixError("curl_slist_append failed");
  (void)list.release();
  list.reset(grown);
}

HeaderList RequestHeaders() {
  HeaderList headers;
  Append(headers, "Content-Type: application/json");
  Append(headers, "Content-Encoding: utf-8");
  Append(headers, "Connection: keep-alive");
  Append(headers, "User-Agent: Mozilla/3.0 (compatible;Indy Library)");
  Append(headers, "Cache-Control: no-cache");
  // Accept-Encoding comes from CURLOPT_ACCEPT_ENCODING, which also decodes the reply. The request starts
  // from these headers alone, so libcurl's own Accept and Expect are taken out.
  Append(headers, "Accept:");
  Append(headers, "Expect:");
  return headers;
}

HeaderList ConnectToList(const std::vector<std::string>& entries) {
  HeaderList list;
  for (const std::string& entry : entries) Append(list, entry);
  return list;
}

struct Reply {
  std::string body;
  std::string status_line;
  bool too_large = false;
};

// Counts the decoded bytes: a small compressed reply may unpack to far more than it announced.
std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* reply_data) {
  Reply& reply = *static_cast<Reply*>(reply_data);
  const std::size_t bytes = size * count;
  if (bytes > kLargestReplyBytes - reply.body.size()) {
    reply.too_large = true;
    return 0;  // ends the transfer
  }
  reply.body.append(data, bytes);
  return bytes;
}

// Keeps the status line of the last response (an interim 100 Continue is followed by the real one).
std::size_t CollectStatusLine(char* data, std::size_t size, std::size_t count, void* reply) {
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    static_cast<Reply*>(reply)->status_line = std::string(line);
  }
  return size * count;
}

// Called by libcurl often during the transfer, also while it waits for data; non-zero abandons it.
int AbandonWhenAsked(void* abandon, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(abandon);
  return flag != nullptr && flag->load() ? 1 : 0;
}

// libcurl would guess a scheme for an address without one; the service is always given a full address,
// so anything else (such as a bare path when no base address is set) fails here.
void RejectIncompleteUrl(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) throw AbastixError("curl_url failed");
  const CURLUcode result = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
  curl_url_cleanup(parsed);
  if (result != CURLUE_OK) throw AbastixError(std::string(curl_url_strerror(result)) + ": " + url);
}

template <class Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  const CURLcode result = curl_easy_setopt(handle, option, value);
  if (result != CURLE_OK) throw AbastixError(curl_easy_strerror(result));
}

void SetTransport(CURL* handle, const HttpTransferSettings& settings) {
  SetOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // No proxy, not even one named by the environment.
  SetOption(handle, CURLOPT_PROXY, "");
  SetOption(handle, CURLOPT_NOPROXY, "*");
  SetOption(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetOption(handle, CURLOPT_NOSIGNAL, 1L);
  SetOption(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.timeout_seconds) * 1000L);
  // A wait on data: the transfer ends when less than one byte moves within the time-out. There is no
  // limit on the whole transfer, which a slow but live reply may exceed.
  SetOption(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SetOption(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.timeout_seconds));
  SetOption(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  // A reply that announces its size beyond the bound is refused before its body is read.
  SetOption(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestReplyBytes));
  if (settings.abandon != nullptr) {
    SetOption(handle, CURLOPT_XFERINFOFUNCTION, &AbandonWhenAsked);
    // libcurl hands the pointer back as it is; the callback only reads through it.
    SetOption(handle, CURLOPT_XFERINFODATA,
              static_cast<void*>(const_cast<std::atomic<bool>*>(settings.abandon)));
    SetOption(handle, CURLOPT_NOPROGRESS, 0L);
  }
}

void SetMethodAndBody(CURL* handle, const std::string& body) {
  if (TrimBlanksAndControls(body).empty()) {
    SetOption(handle, CURLOPT_HTTPGET, 1L);
    return;
  }
  SetOption(handle, CURLOPT_POST, 1L);
  SetOption(handle, CURLOPT_POSTFIELDS, body.c_str());
  SetOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
}

std::string StatusFailure(long status, const Reply& reply) {
  const std::string code = std::to_string(status);
  if (status > kStatusOk && status < kFirstNonSuccessStatus) {
    return "Código de erro retornado pelo Serviço:" + code + " Descrição" + reply.status_line;
  }
  return "Falha de comunicação com o Serviço! " + reply.status_line + "\r\nCódigo de erro: " + code +
         "\r\nDescrição: " + reply.status_line + "\r\nbody: " + reply.body;
}

}  // namespace

std::string ExecutaRequisicaoHttp(const std::string& url, const std::string& body,
                                  const HttpTransferSettings& settings) {
  InitialiseCurlOnce();
  RejectIncompleteUrl(url);
  const EasyHandle handle(curl_easy_init());
  if (!handle) throw AbastixError("curl_easy_init failed");

  const HeaderList headers = RequestHeaders();
  const HeaderList connect_to = ConnectToList(settings.connect_to);
  Reply reply;
  char error_text[CURL_ERROR_SIZE] = {};
  SetOption(handle.get(), CURLOPT_URL, url.c_str());
  SetOption(handle.get(), CURLOPT_ERRORBUFFER, error_text);
  SetOption(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  SetOption(handle.get(), CURLOPT_CONNECT_TO, connect_to.get());
  SetTransport(handle.get(), settings);
  SetMethodAndBody(handle.get(), body);
  SetOption(handle.get(), CURLOPT_WRITEFUNCTION, &CollectBody);
  SetOption(handle.get(), CURLOPT_WRITEDATA, &reply);
  SetOption(handle.get(), CURLOPT_HEADERFUNCTION, &CollectStatusLine);
  SetOption(handle.get(), CURLOPT_HEADERDATA, &reply);

  const CURLcode result = curl_easy_perform(handle.get());
  // Refused for its announced size or by CollectBody: told alike, in the library's words.
  if (reply.too_large || result == CURLE_FILESIZE_EXCEEDED) {
    // The part read may run to the bound; the allocator would keep that much for good.
    std::string().swap(reply.body);
    ReleaseFreeMemory();
    throw AbastixError(curl_easy_strerror(CURLE_FILESIZE_EXCEEDED));
  }
  if (result == CURLE_ABORTED_BY_CALLBACK) throw AbastixError(kTransferAbandonedMessage);
  if (result != CURLE_OK) throw AbastixError(error_text[0] != '\0' ? error_text : curl_easy_strerror(result));

  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status != kStatusOk) throw AbastixError(StatusFailure(status, reply));
  return std::move(reply.body);
}

}  // namespace vigilato
