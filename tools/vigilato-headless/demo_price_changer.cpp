/*
 * Changes the prices of randomly picked items, round after round, on a thread that lives as long
 * as the object. Run waits one interval, connects if need be, reads the items and writes the new
 * prices one by one, then waits again. The destructor sets stop_ under lock_, wakes the thread and
 * joins it, so it returns only when a round under way has ended.
 */
#include "demo_price_changer.h"

#include <exception>
#include <iostream>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "common/money.h"
#include "data/database_module.h"
#include "data/fb_query.h"

namespace vigilato {
namespace {

struct Item {
  std::string cod_barra;
  std::string des_item;
  Money price;
};

std::vector<Item> ReadItems(TDM& dm) {
  dm.AtualizaTransacaoPesquisa();
  const std::unique_ptr<FbQuery> query = dm.NewQuery();
  query->SetSql("select cod_barra, des_item, val_preco_a from tab_item");
  std::vector<Item> items;
  for (query->Open(); !query->Eof(); query->Next()) {
    items.push_back(
        {query->FieldText("cod_barra"), query->FieldText("des_item"), query->FieldMoney("val_preco_a")});
  }
  query->Close();
  dm.AtualizaTransacaoPesquisa();
  return items;
}

void WritePrice(TDM& dm, const Item& item, Money price) {
  const std::unique_ptr<FbQuery> update = dm.NewQueryAlteracao();
  update->SetSql("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra");
  update->SetMoney("preco", price);
  update->SetText("cod_barra", item.cod_barra);
  dm.IniciaTransacaoAlteracao();
  update->ExecSQL();
  dm.ConfirmaTransacao();
}

}  // namespace

// The thread may run before the constructor returns, so the class must declare thread_ after the
// members Run uses, lock_, stop_changed_ and stop_ among them.
DemoPriceChanger::DemoPriceChanger(std::filesystem::path alias_file, std::string alias,
                                   std::chrono::seconds interval, int items_per_round)
    : alias_file_(std::move(alias_file)),
      alias_(std::move(alias)),
      interval_(interval),
      items_per_round_(items_per_round),
      thread_([this] { Run(); }) {}

DemoPriceChanger::~DemoPriceChanger() {
  {
    // Without the lock, stop_ could change between the thread's test and its sleep, and the
    // wake-up would be lost.
    const std::lock_guard guard(lock_);
    stop_ = true;
  }
  stop_changed_.notify_all();
  thread_.join();
}

void DemoPriceChanger::Run() {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::int64_t> cents(-30, 30);
  TDM dm(alias_file_);
  std::unique_lock guard(lock_);
  // A timeout with stop_ still false starts a round; true ends the loop. The first change thus
  // comes one interval after the start.
  while (!stop_changed_.wait_for(guard, interval_, [this] { return stop_; })) {
    guard.unlock();
    try {
      // Tested in each round, so a failed connection is tried again after the next interval.
      if (!dm.Connected()) dm.ConectaBD(alias_);
      std::vector<Item> items = ReadItems(dm);
      if (!items.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, items.size() - 1);
        for (int i = 0; i < items_per_round_; ++i) {
          const Item& item = items[pick(random)];
          // Setting the lowest bit makes the cents odd: -30 becomes -29, 0 becomes 1 and 30
          // becomes 31.
          const std::int64_t step = (cents(random) | 1) * 100;  // never zero
          // A price never goes below 0.01: 0.05 less 0.29 gives 0.01.
          const Money price =
              Money::FromCount(std::max<std::int64_t>(100, item.price.ten_thousandths + step));
          WritePrice(dm, item, price);
          std::cout << "price changed: " << item.des_item << " (" << item.cod_barra << ") "
                    << ToPlainText(item.price) << " -> " << ToPlainText(price) << std::endl;
        }
      }
    } catch (const std::exception& error) {
      std::cerr << "changing prices failed: " << error.what() << std::endl;
    }
    // wait_for needs the lock held again, after a failed round too.
    guard.lock();
  }
}

}  // namespace vigilato
