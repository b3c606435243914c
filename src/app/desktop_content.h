// What the main window and the tray icon show, as plain values the shells draw: captions, colours,
// which buttons are enabled, the tray's hint.
#pragma once

#include <string>

#include "app/worker_control.h"
#include "config/settings.h"

namespace vigilato {

struct Colour {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kGrey{128, 128, 128};
inline constexpr Colour kBlack{0, 0, 0};

struct MainWindowText {
  static constexpr const char* kCaption = "Monitorador de troca de preços";
  static constexpr const char* kConectado = "Banco de dados Conectado";
  static constexpr const char* kDisconectado = "Banco de dados Disconectado";
  static constexpr const char* kIniciar = "Iniciar";
  static constexpr const char* kParar = "Parar";
  static constexpr const char* kConfiguracoes = "Configurações";
  static constexpr int kClientWidth = 447;
  static constexpr int kClientHeight = 201;
  // The status area starts below the window's own controls and makes the window taller.
  static constexpr int kStatusAreaTop = 100;
};

struct MainWindowContent {
  std::string status_text;
  Colour status_colour;
  std::string database_host_text;
  Colour database_host_colour;
  std::string start_stop_caption;
  bool start_stop_enabled = false;
  bool config_enabled = false;
  friend bool operator==(const MainWindowContent&, const MainWindowContent&) = default;
};

// The connection line and the alias and host line.
void DescribeConnection(bool connected, const SettingsValues& values, MainWindowContent& content);
// The Start/Stop caption and the enabled buttons follow the worker's real state: "Iniciar" and the
// settings button wait until the worker has really stopped at its gate.
void DescribeWorkerButtons(WorkerControl::State state, MainWindowContent& content);

MainWindowContent DescribeMainWindow(bool connected, const SettingsValues& values,
                                     WorkerControl::State state);

// What the Start/Stop button does in `state`: pause a running worker, otherwise run it (a worker whose
// database is not connected may be started: it reconnects at its next cycle).
void StartOrStop(WorkerControl& control);

struct TrayText {
  static constexpr const char* kDesignedHint = "Varnel Monitor Aurimo";
  static constexpr const char* kRunningHint = "Varnel Monitor de Preços - Running";
  static constexpr const char* kExibirMonitor = "Exibir Monitor";
  static constexpr const char* kConfiguracoes = "Configurações";
};

// Whether the settings name both a database alias and a host.
bool SettingsNameAliasAndHost(const SettingsValues& values);

}  // namespace vigilato
