// The current row of a cursor: a buffer laid out by the statement's output description, with its
// fields read by name (without regard to case) and converted to the program's types.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/money.h"
#include "data/fb_handle.h"
#include "platform/local_time.h"

namespace vigilato {

class FbOutputRow {
 public:
  FbOutputRow() = default;
  FbOutputRow(const FbOutputRow&) = delete;
  FbOutputRow& operator=(const FbOutputRow&) = delete;

  // Lays the row out by the statement's output description, which it keeps; an empty one drops it.
  void Describe(FbHandle<Firebird::IMessageMetadata> output);
  Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
  unsigned char* Buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }
  std::size_t FieldCount() const { return fields_.size(); }
  const std::string& Name(std::size_t field) const { return fields_[field].name; }

  // The field's index; an unknown name raises DatabaseError.
  std::size_t IndexOf(std::string_view name) const;

  bool IsNull(std::size_t field) const;
  std::string Text(std::size_t field) const;    // UTF-8; NULL gives ""
  std::int32_t Int(std::size_t field) const;    // NULL gives 0
  Money MoneyValue(std::size_t field) const;    // NULL gives 0
  LocalDateTime Date(std::size_t field) const;  // NULL gives all zeros

 private:
  struct Field {
    std::string name;  // upper-cased
    unsigned type = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned null_offset = 0;
  };
  const unsigned char* At(std::size_t field) const { return buffer_.data() + fields_[field].offset; }
  std::int64_t ScaledInteger(std::size_t field) const;
  double Floating(std::size_t field) const;

  FbHandle<Firebird::IMessageMetadata> metadata_;
  std::vector<Field> fields_;
  std::vector<unsigned char> buffer_;
};

}  // namespace vigilato
