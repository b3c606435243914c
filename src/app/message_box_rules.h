// The rules of the program's own message box, with no UI toolkit: which icon and buttons each
// preparation shows, how the box sizes itself to its message, where its anchored buttons sit, which
// keys end it with which result, and how long it pulls itself to the foreground. The shell draws it.
#pragma once

#include <optional>
#include <string>

namespace vigilato {

// The modal results the box ends with.
enum class MessageResult { mrOk = 1, mrCancel = 2, mrNo = 7 };

// The six preparations.
enum class MessageKind { Erro, ErroVisita, Informacao, ShowMessage, SimNao, SimNaoCancelar };
enum class MessageIcon { Erro, Informacao, Aviso, Confirmacao };

struct MessagePreparation {
  MessageIcon icon;
  bool ok = true;
  bool cancelar = false;
  bool nao = false;
  bool question = false;        // a yes/no question: wider, text nearer the icon
  bool remote_support = false;  // the remote-support logo along the right edge
};

MessagePreparation PrepareMessage(MessageKind kind);

struct MessageBoxMetrics {
  // Sizes are those of the window's own area, except the width a layout gives (MessageBoxLayout).
  static constexpr int kDesignedWidth = 515;
  static constexpr int kDesignedHeight = 164;
  static constexpr int kQuestionMinimumWidth = 521;
  static constexpr int kButtonWidth = 256;
  static constexpr int kButtonHeight = 89;
  static constexpr int kNaoWidth = 130;
  static constexpr int kLogoWidth = 25;
  static constexpr int kLabelTop = 12;
  static constexpr int kLabelLeft = 57;
  static constexpr int kOkLeft = -3;
};

// The box after preparing: its size and where the label and the OK button go.
struct MessageBoxLayout {
  // The window's outer width, its frame included (the shells give the window's own area this less the
  // frame), and the height of the window's own area.
  int width = 0;
  int height = 0;
  int label_left = 0;
  std::optional<int> ok_left;  // only a lone OK button is centred
};

// The window follows the label: 120 pixels wider than the text (questions at least 521, room for their
// three buttons) and 40 pixels less than the text's height taller than before.
MessageBoxLayout LayOutMessageBox(bool question, int label_width, int label_height, int height_before);

// The width of the window's own area for a layout's outer width, with a frame `frame_width` wide (both
// sides together); the anchored parts keep their distances from this area's edges.
int MessageBoxClientWidth(const MessageBoxLayout& layout, int frame_width);

// Where the anchored parts go in a box of `width` x `height`: the buttons keep their designed distance
// from the bottom edge, the cancel button its distance from the right edge, the logo runs along the
// right edge.
struct MessageBoxAnchors {
  int ok_top;
  int nao_top;
  int cancelar_left;
  int cancelar_top;
  int logo_left;
};
MessageBoxAnchors AnchorMessageBox(int width, int height);

// Enter and Space confirm, Esc cancels, in every variant (also where that button is hidden); other keys
// do nothing.
enum class MessageKey { Enter, Space, Escape, Other };
std::optional<MessageResult> ResultForKey(MessageKey key);

// Messages may carry Windows line breaks; the box breaks lines at LF only.
std::string WithPlainLineBreaks(std::string text);

// The remote-support page the logo opens, quotes escaped for an address.
std::string RemoteSupportAddress();

// The box pulls itself to the foreground once a second; after this many ticks since it was shown it
// stops.
bool ForegroundTimerDone(int ticks_since_shown);

}  // namespace vigilato
