/*
 * Turns a worker status snapshot into the captioned lines the window draws. DescribeStatusArea
 * takes each varying value from a wording helper and passes it through Line, which shortens it
 * where needed. Optional fields that are unset get a phrase of their own, so "not known yet" never
 * reads as zero. Nothing is kept between calls; ConnectionShown separately picks which source
 * tells the connection.
 */
#include "app/status_area.h"

#include <cstdio>

#include "app/tray_status.h"
#include "data/database_module.h"
#include "platform/local_time.h"
#include "vigilato/build_config.h"

namespace vigilato {
namespace {

std::string LocalDateTimeText(WorkerStatusSnapshot::Time when) {
  const LocalDateTime local = ToLocalDateTime(when);
  char text[32];
  // The full form, such as "05/03/2024 14:07:09", takes 19 characters and the terminator, well
  // within the buffer.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.day, local.month, local.year,
                local.hour, local.minute, local.second);
  return text;
}

// Counts "1 item", "2 itens".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A value longer than the area can hold is cut at a character boundary, and the whole goes on hover.
StatusAreaLine Line(const char* caption, std::string value) {
  StatusAreaLine line{caption, std::move(value), {}};
  std::size_t chars = 0;
  for (std::size_t i = 0; i < line.value.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts "ç" once although it
    // takes two bytes.
    if ((static_cast<unsigned char>(line.value[i]) & 0xC0) == 0x80) continue;  // inside a character
    // With the limit at 60, the 61st character's first byte stops the loop: the value keeps 60
    // characters plus the ellipsis, while one of exactly 60 stays whole with an empty hover.
    if (++chars > kStatusValueMaxChars) {
      // Copied before the next line overwrites the value, or the hover would hold the cut text.
      line.hover = line.value;
      line.value = line.value.substr(0, i) + "…";
      break;
    }
  }
  return line;
}

std::string LastPassText(const WorkerStatusSnapshot& status) {
  if (!status.last_pass) return "nenhuma ainda";
  return LocalClockText(*status.last_pass) + ", " +
         Count(status.items_examined, "item examinado", "itens examinados");
}

std::string LastPublicationText(const WorkerStatusSnapshot& status) {
  if (!status.last_publication) return "nenhum desde que o programa começou";
  return LocalDateTimeText(*status.last_publication) + ", " +
         Count(status.products_published, "produto", "produtos");
}

std::string PendingText(const WorkerStatusSnapshot& status) {
  // Unset means the rows were not counted; a counted zero gets its own word below.
  if (!status.pending_rows) return "ainda não contadas";
  if (*status.pending_rows == 0) return "nenhuma";
  return Count(*status.pending_rows, "alteração aguardando envio", "alterações aguardando envio");
}

std::string LastErrorText(const WorkerStatusSnapshot& status) {
  if (!status.last_error_time) return "nenhum";
  return LocalClockText(*status.last_error_time) + " " + status.last_error;
}

std::string Utf8Text(const std::filesystem::path& path) {
  // u8string gives UTF-8 whatever the platform's narrow encoding; its char8_t units are copied one
  // by one into the plain string.
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace

std::string DescribeService(const std::string& base_address) {
  if (base_address.empty()) return "ainda não consultado";
  // The addresses are compared exactly, so even a trailing slash more or less falls through to
  // "outro aplicativo".
  if (base_address == build_config::kAbastixProductionUrl) return "produção (" + base_address + ")";
  if (base_address == build_config::kAbastixHomologationUrl) return "homologação (" + base_address + ")";
  return "outro aplicativo (" + base_address + ")";
}

StatusAreaContent DescribeStatusArea(WorkerControl::State state, const WorkerStatusSnapshot& status,
                                     const std::filesystem::path& log_folder) {
  StatusAreaContent content;
  content.lines = {
      Line("Monitoramento:", WorkerStateText(state, status)),
      Line("Última verificação:", LastPassText(status)),
      Line("Último envio aceito:", LastPublicationText(status)),
      Line("Pendentes:", PendingText(status)),
      Line("Último erro:", LastErrorText(status)),
      Line("Serviço:", DescribeService(status.service_address)),
      Line("Logs:", Utf8Text(log_folder)),
      // Which build runs, so an installer on site can tell an upgrade took.
      Line("Versão:", build_config::kVersion),
  };
  content.log_folder = log_folder;
  return content;
}

bool ConnectionShown(WorkerControl::State state, const WorkerStatusSnapshot& status, const TDM& dm) {
  // Pausing still goes by the report, since the worker may not have reached its gate; without a
  // report the module is asked in any state.
  if (state == WorkerControl::State::Paused || !status.connected) return dm.Connected();
  return *status.connected;
}

}  // namespace vigilato
