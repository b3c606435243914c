// One HTTP request to the price service, the way the service expects it: a fresh connection, six fixed
// headers, no credentials, no proxy, redirects not followed, and the reply's status checked.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace vigilato {

// The connect time-out and the longest wait for data of every request to the price service, in seconds.
inline constexpr int kAbastixTimeoutSeconds = 80;

struct HttpTransferSettings {
  // Both the connect time-out and the longest time the transfer may go without moving any data.
  int timeout_seconds = kAbastixTimeoutSeconds;
  // Entries "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT": a request for HOST:PORT connects to the other
  // address, with the URL and the Host header left as they are. Empty in the program; tests and the
  // demo use it to reach a loopback server under the service's own host names.
  std::vector<std::string> connect_to;
  // When it turns true the transfer in progress is abandoned within a fraction of a second (the
  // program is ending and cannot wait for the service); none: never.
  const std::atomic<bool>* abandon = nullptr;
};

// The message of a transfer abandoned through HttpTransferSettings::abandon.
inline constexpr const char* kTransferAbandonedMessage = "Envio interrompido: o programa está terminando";

// Sends `body` by POST when it holds more than blanks and control characters, else a GET, and returns
// the reply text (UTF-8) when the status is 200. Every other outcome throws AbastixError:
// - status 201..299: "Código de erro retornado pelo Serviço:" + code + " Descrição" + status line;
// - any other status: "Falha de comunicação com o Serviço! " + status line + CR LF + "Código de erro: " +
//   code + CR LF + "Descrição: " + status line + CR LF + "body: " + reply body;
// - a transfer that did not complete (bad address, refused connection, time-out, broken connection):
//   the HTTP library's own message;
// - a transfer abandoned (HttpTransferSettings::abandon): kTransferAbandonedMessage;
// - a reply body larger than 64 MB once decoded, which no answer of the service comes near: the HTTP
//   library's message for a reply over its size limit, "Maximum file size exceeded"; nothing of it is kept.
// Gzip and deflate replies are decoded. The status line is the reply's first line without its line end,
// such as "HTTP/1.1 204 No Content".
std::string ExecutaRequisicaoHttp(const std::string& url, const std::string& body,
                                  const HttpTransferSettings& settings = {});

}  // namespace vigilato
