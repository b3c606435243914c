/*
 * Drives a common-controls tooltip that can serve several child windows at once. Each call
 * describes the child afresh through ToolOf and sends that description in a message, so the
 * tooltip itself holds the registered texts and no copy is kept here. Texts cross between UTF-8
 * and UTF-16 at this boundary.
 */
#include "desktop/win32/win32_tooltip.h"

#include <commctrl.h>

#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"

namespace vigilato::win32_shell {
namespace {

// A hover text's widest line, in design pixels.
constexpr int kMaximumWidth = 500;

TTTOOLINFOW ToolOf(HWND tooltip, HWND tool) {
  TTTOOLINFOW info{};
  info.cbSize = sizeof(info);
  // The tooltip finds a tool by hwnd and uId together, so adding, updating and removing must all
  // name the same parent.
  info.hwnd = GetParent(tool);
  // TTF_SUBCLASS lets the tooltip watch the child's mouse messages itself, with no relaying by the
  // owner.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  (void)tooltip;
  return info;
}

}  // namespace

HWND MakeTooltip(HWND owner) {
  HWND tooltip = CountSystemClassWindow(CreateWindowExW(
      WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ProgramInstance(), nullptr));
  ScaleTooltip(tooltip, WindowDpi(owner));
  return tooltip;
}

void ScaleTooltip(HWND tooltip, int dpi) {
  // Long texts break into lines rather than running off the screen.
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, ScaleToDpi(kMaximumWidth, dpi));
}

void RemoveTooltip(HWND tooltip, HWND tool) {
  TTTOOLINFOW info = ToolOf(tooltip, tool);
  SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void SetTooltipText(HWND tooltip, HWND tool, const std::string& text) {
  TTTOOLINFOW info = ToolOf(tooltip, tool);
  const bool known = SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
  // The query wrote into info, so it is rebuilt before it carries the new text.
  info = ToolOf(tooltip, tool);
  std::wstring wide = Widen(text);
  info.lpszText = wide.data();
  if (text.empty()) {
    if (known) SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  } else if (known) {
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  } else {
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

std::string TooltipText(HWND tooltip, HWND tool) {
  TTTOOLINFOW info = ToolOf(tooltip, tool);
  if (SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) == 0) return {};
  wchar_t text[1024] = {};
  info = ToolOf(tooltip, tool);
  // The tooltip writes into this buffer, whose last place goes to the terminator: at most 1023
  // characters come back.
  info.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
  return Narrow(text);
}

}  // namespace vigilato::win32_shell
