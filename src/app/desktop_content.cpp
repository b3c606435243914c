/*
 * Turns the connection, the settings and the worker's state into the captions, colours and enabled
 * flags of the main window. DescribeMainWindow builds a fresh content from two parts that write
 * separate fields, so a shell can also refresh either part alone in a content it keeps.
 */
#include "app/desktop_content.h"

namespace vigilato {

void DescribeConnection(bool connected, const SettingsValues& values, MainWindowContent& content) {
  content.status_text = connected ? MainWindowText::kConectado : MainWindowText::kDisconectado;
  content.status_colour = connected ? kBlue : kRed;
  content.database_host_colour = connected ? kBlack : kGrey;
  content.database_host_text = "Alis: " + values.AliasOrv + " HostClone: " + values.HostClone;
}

void DescribeWorkerButtons(WorkerControl::State state, MainWindowContent& content) {
  // Each case sets all three fields, so nothing from an earlier state lingers in a reused content.
  switch (state) {
    case WorkerControl::State::Paused:
      content.start_stop_caption = MainWindowText::kIniciar;
      content.start_stop_enabled = true;
      content.config_enabled = true;
      break;
    case WorkerControl::State::Running:
      content.start_stop_caption = MainWindowText::kParar;
      content.start_stop_enabled = true;
      content.config_enabled = false;
      break;
    // The caption stays "Parar" but both buttons are off until the pause is complete.
    case WorkerControl::State::Pausing:
      content.start_stop_caption = MainWindowText::kParar;
      content.start_stop_enabled = false;
      content.config_enabled = false;
      break;
  }
}

MainWindowContent DescribeMainWindow(bool connected, const SettingsValues& values,
                                     WorkerControl::State state) {
  MainWindowContent content;
  DescribeConnection(connected, values, content);
  DescribeWorkerButtons(state, content);
  return content;
}

void StartOrStop(WorkerControl& control) {
  // Pausing also takes the Resume branch, though the button is disabled in that state.
  if (control.CurrentState() == WorkerControl::State::Running) {
    control.Pause();
  } else {
    control.Resume();
  }
}

bool SettingsNameAliasAndHost(const SettingsValues& values) {
  return !values.AliasOrv.empty() && !values.HostClone.empty();
}

}  // namespace vigilato
