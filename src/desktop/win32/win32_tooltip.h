// Hover texts of child windows, through a common-controls tooltip.
#pragma once

#include <windows.h>

#include <string>

namespace vigilato::win32_shell {

HWND MakeTooltip(HWND owner);
// Gives `tool` (a child of the tooltip's owner) the hover text `text`; an empty text removes it.
void SetTooltipText(HWND tooltip, HWND tool, const std::string& text);
// Forgets `tool` (before it is destroyed: the tooltip would keep it otherwise).
void RemoveTooltip(HWND tooltip, HWND tool);
// Long texts break into lines this wide at `dpi` (again after a scaling change).
void ScaleTooltip(HWND tooltip, int dpi);
// The hover text of `tool`, read back from the tooltip; empty when it has none.
std::string TooltipText(HWND tooltip, HWND tool);

}  // namespace vigilato::win32_shell
