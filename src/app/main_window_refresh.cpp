/*
 * Gathers what one refresh of the main window shows into a plain value, which a shell then only
 * has to draw. Both builders take the same path, connection first, then buttons, then status area;
 * they differ in whether the readings come from this program's own worker or from the service's
 * view.
 */
#include "app/main_window_refresh.h"

#include "app/service_view.h"

namespace vigilato {

MainWindowRefresh RefreshMainWindow(WorkerControl::State state, const WorkerStatusSnapshot& status,
                                    const TDM& dm, const SettingsValues& values,
                                    const std::filesystem::path& log_folder) {
  MainWindowRefresh refresh;
  DescribeConnection(ConnectionShown(state, status, dm), values, refresh.window);
  DescribeWorkerButtons(state, refresh.window);
  refresh.status_area = DescribeStatusArea(state, status, log_folder);
  return refresh;
}

MainWindowRefresh RefreshServiceWindow(const ServiceView& view, const SettingsValues& values,
                                       const std::filesystem::path& log_folder) {
  MainWindowRefresh refresh;
  DescribeConnection(view.Connected(), values, refresh.window);
  view.DescribeButtons(refresh.window);
  refresh.status_area = DescribeStatusArea(view.WorkerState(), view.Snapshot(), log_folder);
  return refresh;
}

std::string StatusValueHover(const StatusAreaLine& line, bool cut_on_screen) {
  // The model's own hover text wins even when the screen cuts the value too, as line.value may
  // itself be the shortened text.
  if (!line.hover.empty()) return line.hover;
  return cut_on_screen ? line.value : std::string();
}

}  // namespace vigilato
