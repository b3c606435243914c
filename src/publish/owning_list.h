// A list that owns its entries: destroying the list, or replacing an entry, destroys the entry. Entries
// are held by pointer, so a reference from New or GetItem stays valid while the list grows.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vigilato {

template <class Entry>
class OwningList {
 public:
  OwningList() = default;
  OwningList(const OwningList&) = delete;
  OwningList& operator=(const OwningList&) = delete;

  // Appends an empty entry and returns it.
  Entry& New() {
    entries_.push_back(std::make_unique<Entry>());
    return *entries_.back();
  }

  // Throws std::out_of_range for an index past the end.
  Entry& GetItem(std::size_t index) const { return *entries_.at(index); }

  // Puts `value` in place of the entry at `index`, which is destroyed. Throws std::out_of_range for an
  // index past the end and std::invalid_argument for a null value, so the list never holds a gap.
  void SetItem(std::size_t index, std::unique_ptr<Entry> value) {
    if (!value) throw std::invalid_argument("SetItem: empty entry");
    entries_.at(index) = std::move(value);
  }

  std::size_t Count() const { return entries_.size(); }

  // Destroys every entry.
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace vigilato
