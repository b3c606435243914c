/*
 * Works out the message box as plain numbers and flags, so that a shell needs no rules of its own.
 * PrepareMessage picks the icon and buttons, LayOutMessageBox sizes the box from the measured
 * label, and AnchorMessageBox places the edge-bound parts in the resulting area. Nothing is kept
 * between calls, so the caller carries the sizes from one step to the next.
 */
#include "app/message_box_rules.h"

#include <algorithm>

namespace vigilato {
namespace {

using M = MessageBoxMetrics;

constexpr const char* kRemoteSupportAddress = "http://cliente.varnel.com.br/visitavirtual";

// Designed distances to the bottom and right edges of the anchored buttons (negative: the picture's
// empty margin hangs over the edge).
constexpr int kOkBottomMargin = M::kDesignedHeight - (73 + M::kButtonHeight);
// 164 - (79 + 89) = -4, so this button hangs 4 pixels below the bottom edge, while the OK button
// above keeps 164 - (73 + 89) = 2 pixels clear of it.
constexpr int kNaoBottomMargin = M::kDesignedHeight - (79 + M::kButtonHeight);
constexpr int kCancelarBottomMargin = M::kDesignedHeight - (79 + M::kButtonHeight);
constexpr int kCancelarRightMargin = M::kDesignedWidth - (259 + M::kButtonWidth);
constexpr int kLastForegroundTick = 5;

}  // namespace

MessagePreparation PrepareMessage(MessageKind kind) {
  switch (kind) {
    case MessageKind::Erro:
      return {.icon = MessageIcon::Erro};
    case MessageKind::ErroVisita:
      return {.icon = MessageIcon::Erro, .remote_support = true};
    case MessageKind::Informacao:
      return {.icon = MessageIcon::Informacao};
    case MessageKind::ShowMessage:
      return {.icon = MessageIcon::Aviso};
    case MessageKind::SimNao:
      // A plain question offers ok and cancelar only; nao comes up just in the three-way question
      // below.
      return {.icon = MessageIcon::Confirmacao, .cancelar = true, .question = true};
    case MessageKind::SimNaoCancelar:
      return {.icon = MessageIcon::Confirmacao, .cancelar = true, .nao = true, .question = true};
  }
  // Reached only by a value outside the enumeration; it is shown as an error.
  return {.icon = MessageIcon::Erro};
}

MessageBoxLayout LayOutMessageBox(bool question, int label_width, int label_height, int height_before) {
  MessageBoxLayout layout;
  // A label 300 wide gives a question max(420, 521) = 521 with the label at 110 + 10 = 120; any
  // other message gets 420, with the label at 60 + 20 = 80 and OK at (420 - 256) / 2 = 82.
  layout.width = question ? std::max(label_width + 120, M::kQuestionMinimumWidth) : label_width + 120;
  // The result builds on height_before, so feeding a finished layout's height back in for the same
  // message would change the box again.
  layout.height = height_before + label_height - 40;
  layout.label_left = (layout.width - label_width) / 2 + (question ? 10 : 20);
  if (!question) layout.ok_left = (layout.width - M::kButtonWidth) / 2;
  return layout;
}

int MessageBoxClientWidth(const MessageBoxLayout& layout, int frame_width) {
  return layout.width - frame_width;
}

MessageBoxAnchors AnchorMessageBox(int width, int height) {
  // At the designed 515 x 164 this gives back the designed places: OK at 73, nao at 79, cancelar
  // at 259, 79. The width has to be the one from MessageBoxClientWidth, not the layout's outer
  // width.
  return {.ok_top = height - kOkBottomMargin - M::kButtonHeight,
          .nao_top = height - kNaoBottomMargin - M::kButtonHeight,
          .cancelar_left = width - kCancelarRightMargin - M::kButtonWidth,
          .cancelar_top = height - kCancelarBottomMargin - M::kButtonHeight,
          .logo_left = width - M::kLogoWidth};
}

std::optional<MessageResult> ResultForKey(MessageKey key) {
  switch (key) {
    case MessageKey::Enter:
    case MessageKey::Space:
      return MessageResult::mrOk;
    case MessageKey::Escape:
      // No key yields mrNo.
      return MessageResult::mrCancel;
    case MessageKey::Other:
      break;
  }
  return std::nullopt;
}

std::string WithPlainLineBreaks(std::string text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      plain += '\n';
      // The LF of a CR LF pair is skipped, so the pair makes one break; a lone CR also becomes
      // one.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::string RemoteSupportAddress() {
  std::string address;
  for (const char c : std::string(kRemoteSupportAddress)) {
    if (c == '"') {
      address += "%22";
    } else {
      address += c;
    }
  }
  return address;
}

bool ForegroundTimerDone(int ticks_since_shown) { return ticks_since_shown > kLastForegroundTick; }

}  // namespace vigilato
