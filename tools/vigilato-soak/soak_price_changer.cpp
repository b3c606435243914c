/*
 * One background thread wakes every 100 to 1000 ms and writes one to five random prices, each in a
 * transaction of its own. The attachment is kept between rounds; after an error the round is
 * dropped and the next one connects again if need be. The counters are atomic, so they can be read
 * while the thread runs, and the stop flag is guarded by lock_.
 */
#include "soak_price_changer.h"

#include <chrono>
#include <exception>
#include <memory>

#include "common/money.h"
#include "data/database_error.h"
#include "data/database_module.h"
#include "data/fb_query.h"

namespace vigilato {

SoakPriceChanger::SoakPriceChanger(std::filesystem::path alias_file, std::string alias,
                                   std::vector<std::string> barcodes, std::uint64_t seed)
    : alias_file_(std::move(alias_file)),
      alias_(std::move(alias)),
      barcodes_(std::move(barcodes)),
      random_(seed),
      thread_([this] { Run(); }) {}

SoakPriceChanger::~SoakPriceChanger() { Stop(); }

void SoakPriceChanger::Stop() {
  {
    const std::lock_guard guard(lock_);
    stop_ = true;
  }
  stop_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SoakPriceChanger::Run() {
  TDM dm(alias_file_);
  // Needs at least one barcode: size() - 1 is unsigned and wraps round for an empty list.
  std::uniform_int_distribution<std::size_t> pick(0, barcodes_.size() - 1);
  std::uniform_int_distribution<int> how_many(1, 5);
  std::uniform_int_distribution<std::int64_t> price(10000, 999999);
  std::uniform_int_distribution<int> pause_ms(100, 1000);
  std::unique_lock guard(lock_);
  while (!stop_changed_.wait_for(guard, std::chrono::milliseconds(pause_ms(random_)),
                                 [this] { return stop_; })) {
    guard.unlock();
    try {
      if (!dm.Connected()) dm.ConectaBD(alias_);
      const std::unique_ptr<FbQuery> update = dm.NewQueryAlteracao();
      update->SetSql("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra");
      const int count = how_many(random_);
      for (int i = 0; i < count; ++i) {
        update->SetMoney("preco", Money::FromCount(price(random_)));
        update->SetText("cod_barra", barcodes_[pick(random_)]);
        dm.IniciaTransacaoAlteracao();
        update->ExecSQL();
        dm.ConfirmaTransacao();
        // Counted only after the commit, so if the third of five updates fails, the first two
        // still count as changes and the round as failed.
        ++changes_;
      }
    } catch (const DatabaseError& error) {
      ++failed_rounds_;
      // Only this handler knows whether the connection was lost; the general one below passes
      // false.
      dm.RecuperaAposFalha(error.ConnectionLost());
    } catch (const std::exception&) {
      ++failed_rounds_;
      dm.RecuperaAposFalha(false);
    }
    guard.lock();
  }
}

}  // namespace vigilato
