// The worker when its log files cannot be written: the LOG folder is a file, the day's log files are
// taken by folders, the disk is full. Logging loses its lines, never the cycle: every change still
// goes out and is marked, through a service failure and its recovery.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cycle_tally.h"
#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"
#include "support/sim_faults_builder.h"
#include "support/temp_folder.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::CycleTally;
using testing::Eventually;
using testing::kPatience;
using testing::SmallStation;
using testing::StartWorker;
using testing::TempFolder;
using testing::WorkerStation;

// Runs the worker in `folder` (its current directory, where LOG goes) through a price change, a
// failing service and its recovery.
void ExpectNothingLostWithLogsIn(const std::filesystem::path& folder) {
  WorkerStation station(SmallStation(kTipoEnvioItem, 30));
  const testing::ScopedCurrentDirectory logs_here(folder);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  CycleTally tally(worker);
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  station.Simulator().SetFaults(FaultsWith([](SimFaults& f) { f.fixed_status = 500; }));
  station.SetPrice(cod_barra, Money::FromCount(87650));
  ASSERT_TRUE(Eventually([&] { return tally.FailingSteps() > 0; }, kPatience));
  station.Simulator().SetFaults({});
  station.SetPrice(cod_barra, Money::FromCount(87660));
  EXPECT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "a change was lost";
  worker.Stop();
}

TEST(DiskFaults, LogFolderIsAFile) {
  TempFolder folder;
  testing::WriteFileBytes(folder / "LOG", "not a folder");
  ExpectNothingLostWithLogsIn(folder.Path());
  EXPECT_EQ(testing::ReadFileBytes(folder / "LOG"), "not a folder");
}

TEST(DiskFaults, TodaysLogFilesAreTakenByFolders) {
  TempFolder folder;
  const auto now = std::chrono::system_clock::now();
  for (const std::string_view stem : {kMonitorLogStem, kClientLogStem}) {
    // Around midnight the next day's name may be the one in use.
    for (const auto when : {now, now + 24h}) {
      std::filesystem::create_directories(folder / DailyLogPath(stem, when));
    }
  }
  ExpectNothingLostWithLogsIn(folder.Path());
}

// A small file system of its own, filled to the last byte. Mounting needs the right to mount; without
// it the test is skipped with the reason.
class FullDisk {
 public:
  FullDisk() {
    const std::string mount = "mount -t tmpfs -o size=256k vigilato-full " + folder_.Path().string();
    mounted_ = std::system((mount + " 2>/dev/null").c_str()) == 0;
    if (!mounted_) return;
    std::filesystem::create_directory(folder_ / "LOG");
    const std::string block(4096, 'F');
    std::FILE* filler = std::fopen((folder_ / "filler").string().c_str(), "wb");
    if (filler == nullptr) return;
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    // The last partial block as well.
    filler = std::fopen((folder_ / "filler2").string().c_str(), "wb");
    if (filler != nullptr) {
      while (std::fputc('F', filler) != EOF && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
    }
  }
  ~FullDisk() {
    if (mounted_) std::system(("umount " + folder_.Path().string() + " 2>/dev/null").c_str());
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::filesystem::path& Path() const { return folder_.Path(); }
  std::uintmax_t FreeBytes() const { return std::filesystem::space(folder_.Path()).available; }

 private:
  TempFolder folder_{"vigilato-full-disk"};
  bool mounted_ = false;
};

TEST(DiskFaults, FullDisk) {
  FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "a small tmpfs could not be mounted here (no right to mount)";
  ASSERT_EQ(disk.FreeBytes(), 0u);
  ExpectNothingLostWithLogsIn(disk.Path());
}

}  // namespace
}  // namespace vigilato
