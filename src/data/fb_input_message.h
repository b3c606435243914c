// The input message of a prepared statement: one value per positional marker. Its layout is built from
// the values' own types (the server converts them to the columns' types), and rebuilt only when a
// value's type or size changes, so a statement run many times with similar values reuses it.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/money.h"
#include "data/fb_handle.h"
#include "platform/local_time.h"

namespace vigilato {

struct FbParameterValue {
  enum class Kind { kNull, kInt, kText, kMoney, kDate };
  Kind kind = Kind::kNull;
  std::int32_t int_value = 0;
  std::string text;  // Windows-1252 bytes
  Money money;
  LocalDateTime date;
};

class FbInputMessage {
 public:
  FbInputMessage() = default;
  FbInputMessage(const FbInputMessage&) = delete;
  FbInputMessage& operator=(const FbInputMessage&) = delete;

  // Drops the layout (the statement it was built for is gone).
  void Reset();
  // Lays out `values` (nullptr: NULL of the statement's own type) over the statement's input
  // description and writes them into the buffer.
  void Fill(Firebird::IMessageMetadata* statement_input, const std::vector<const FbParameterValue*>& values);

  Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
  unsigned char* Buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }

 private:
  struct Slot {
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned character_set = 0;
    bool operator==(const Slot&) const = default;
  };
  struct Placement {
    unsigned offset = 0;
    unsigned null_offset = 0;
  };
  static std::vector<Slot> StatementSlots(Firebird::IMessageMetadata* statement_input);
  Slot SlotFor(const FbParameterValue* value, unsigned index) const;
  void DropLayout();
  void Build(Firebird::IMessageMetadata* statement_input, const std::vector<Slot>& slots);
  void Write(unsigned index, const FbParameterValue* value);

  FbHandle<Firebird::IMessageMetadata> metadata_;
  std::vector<Slot> statement_slots_;  // the statement's own types, for NULL values
  std::vector<Slot> slots_;
  std::vector<Placement> placements_;  // where each slot lies in the buffer
  std::vector<unsigned char> buffer_;
};

}  // namespace vigilato
