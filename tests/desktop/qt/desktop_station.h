// A station for the desktop tests: a temporary folder that is the current directory (the logs land
// there), a small seeded database with its alias file, the settings naming it, and the program's
// database module, worker and worker control over them. The worker is paused, as the program creates it.
#pragma once

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/qt/qt_worker_control.h"
#include "monitor/thread_monitora_preco.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

namespace vigilato::testing {

inline station_db::DataOptions SmallStation() {
  station_db::DataOptions options;
  options.item_count = 12;
  options.fuel_share = 0.25;
  // Nothing listens there: publishing fails at once and the worker goes on with its cycles.
  options.other_app_base_address = "http://127.0.0.1:9";
  return options;
}

// Holds the worker before its steps while closed, so a test can keep it inside a cycle.
class StepLatch {
 public:
  void Close() {
    const std::lock_guard guard(lock_);
    open_ = false;
  }
  void Open() {
    {
      const std::lock_guard guard(lock_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Worker side.
  void Pass() {
    std::unique_lock guard(lock_);
    waiting_ = !open_;
    changed_.wait(guard, [this] { return open_; });
    waiting_ = false;
  }
  bool WorkerWaiting() const {
    const std::lock_guard guard(lock_);
    return waiting_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = true;
  bool waiting_ = false;
};

class DesktopStation {
 public:
  DesktopStation() : database_(SmallStation()) {
    SettingsValues values;
    values.AliasOrv = database_.Alias();
    values.HostClone = database_.HostName();
    values.TipoEnvio = kTipoEnvioCombustivel;
    settings_.SetValues(values);
    worker_.SetStepObserver([this](TThreadMonitoraPreco::Step) { latch_.Pass(); });
  }

  ~DesktopStation() {
    latch_.Open();
    worker_.Stop();
  }

  SeededDatabase& Database() { return database_; }
  TDM& Dm() { return dm_; }
  TSettings& Settings() { return settings_; }
  TThreadMonitoraPreco& Worker() { return worker_; }
  qt_shell::QtWorkerControl& Control() { return control_; }
  StepLatch& Latch() { return latch_; }
  const std::filesystem::path& Folder() const { return folder_.Path(); }

  void Connect() { dm_.ConectaBD(database_.Alias()); }

 private:
  TempFolder folder_{"vigilato-desktop"};
  ScopedCurrentDirectory current_{folder_.Path()};
  SeededDatabase database_;
  TDM dm_{database_.AliasFile()};
  TSettings settings_{folder_ / "Vigilato.ini"};
  TThreadMonitoraPreco worker_{dm_, settings_};
  qt_shell::QtWorkerControl control_{worker_};
  StepLatch latch_;
};

}  // namespace vigilato::testing
