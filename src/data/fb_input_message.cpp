/*
 * Passes parameter values to a Firebird statement in one reusable message buffer. Fill chooses a
 * slot for each value, rebuilds the message layout only when the slots differ from the last ones,
 * then writes the values at the offsets Firebird assigned. The statement's own slots are read
 * first and kept until Reset, so Reset must come before the message serves a different statement.
 */
#include "data/fb_input_message.h"

#include <cstring>
#include <utility>

#include "data/fb_status.h"

namespace vigilato {
namespace {

constexpr unsigned kWin1252CharacterSetId = 53;
constexpr unsigned kTextCapacityStep = 64;  // text slots grow in steps so similar values share a layout

// Rounds up to a multiple of 64, with 64 as the least: lengths 0 and 64 give 64, 65 gives 128.
unsigned TextCapacity(std::size_t length) {
  const auto needed = static_cast<unsigned>(length == 0 ? 1 : length);
  return (needed + kTextCapacityStep - 1) / kTextCapacityStep * kTextCapacityStep;
}

// Copies bytes rather than assigning through a cast pointer, so the address need not be aligned
// for T.
template <typename T>
void Store(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

void FbInputMessage::Reset() {
  DropLayout();
  statement_slots_.clear();
}

// Leaves statement_slots_ alone: they depend on the statement, not on the values, and outlive a
// change of layout.
void FbInputMessage::DropLayout() {
  metadata_.Reset();
  slots_.clear();
  placements_.clear();
  buffer_.clear();
}

std::vector<FbInputMessage::Slot> FbInputMessage::StatementSlots(
    Firebird::IMessageMetadata* statement_input) {
  FbStatus status;
  const unsigned count = statement_input->getCount(status.get());
  status.Check();
  std::vector<Slot> slots(count);
  for (unsigned i = 0; i < count; ++i) {
    // The lowest bit of a Firebird type code only marks the slot as nullable; cleared, 497 becomes
    // 496, SQL_LONG.
    slots[i] = {statement_input->getType(status.get(), i) & ~1u, statement_input->getLength(status.get(), i),
                statement_input->getScale(status.get(), i), statement_input->getCharSet(status.get(), i)};
  }
  status.Check();
  return slots;
}

FbInputMessage::Slot FbInputMessage::SlotFor(const FbParameterValue* value, unsigned index) const {
  using Kind = FbParameterValue::Kind;
  const Kind kind = value == nullptr ? Kind::kNull : value->kind;
  switch (kind) {
    case Kind::kInt:
      return {SQL_LONG, 4, 0, 0};
    case Kind::kText:
      return {SQL_VARYING, TextCapacity(value->text.size()), 0, kWin1252CharacterSetId};
    case Kind::kMoney:
      // Scale -4 makes the integer a count of ten-thousandths: 12.5 travels as 125000.
      return {SQL_INT64, 8, -4, 0};
    case Kind::kDate:
      return {SQL_TIMESTAMP, 8, 0, 0};
    case Kind::kNull:
      break;
  }
  return statement_slots_.at(index);  // NULL travels in the statement's own type
}

// The members are set only after the last status check. If a step fails, metadata_ stays empty and
// the next Fill builds again.
void FbInputMessage::Build(Firebird::IMessageMetadata* statement_input, const std::vector<Slot>& slots) {
  DropLayout();
  FbStatus status;
  const FbHandle<Firebird::IMetadataBuilder> builder(statement_input->getBuilder(status.get()));
  status.Check();
  for (unsigned i = 0; i < slots.size(); ++i) {
    builder->setType(status.get(), i, slots[i].type);
    builder->setLength(status.get(), i, slots[i].length);
    builder->setScale(status.get(), i, slots[i].scale);
    builder->setSubType(status.get(), i, 0);
    builder->setCharSet(status.get(), i, slots[i].character_set);
  }
  FbHandle<Firebird::IMessageMetadata> metadata(builder->getMetadata(status.get()));
  status.Check();
  const unsigned length = metadata->getMessageLength(status.get());
  std::vector<Placement> placements(slots.size());
  for (unsigned i = 0; i < slots.size(); ++i) {
    placements[i] = {metadata->getOffset(status.get(), i), metadata->getNullOffset(status.get(), i)};
  }
  status.Check();
  metadata_ = std::move(metadata);
  slots_ = slots;
  placements_ = std::move(placements);
  buffer_.assign(length, 0);
}

void FbInputMessage::Fill(Firebird::IMessageMetadata* statement_input,
                          const std::vector<const FbParameterValue*>& values) {
  if (statement_slots_.empty()) statement_slots_ = StatementSlots(statement_input);
  std::vector<Slot> slots;
  slots.reserve(values.size());
  for (unsigned i = 0; i < values.size(); ++i) slots.push_back(SlotFor(values[i], i));
  // A text growing from 10 to 60 bytes keeps its 64-byte slot and the layout; one of 65 bytes
  // forces a rebuild.
  if (!metadata_ || slots != slots_) Build(statement_input, slots);
  for (unsigned i = 0; i < values.size(); ++i) Write(i, values[i]);
}

void FbInputMessage::Write(unsigned index, const FbParameterValue* value) {
  const auto [offset, null_offset] = placements_[index];
  using Kind = FbParameterValue::Kind;
  const bool is_null = value == nullptr || value->kind == Kind::kNull;
  // Firebird reads -1 here as NULL and then ignores the value bytes, so an earlier value may
  // remain in them.
  Store<std::int16_t>(&buffer_[null_offset], is_null ? -1 : 0);
  if (is_null) return;
  unsigned char* at = &buffer_[offset];
  switch (value->kind) {
    case Kind::kInt:
      Store<std::int32_t>(at, value->int_value);
      break;
    case Kind::kText:
      // A varying text is a two-byte length followed by its bytes; leftovers beyond that length
      // are not read.
      Store<std::uint16_t>(at, static_cast<std::uint16_t>(value->text.size()));
      std::memcpy(at + 2, value->text.data(), value->text.size());
      break;
    case Kind::kMoney:
      Store<std::int64_t>(at, value->money.ten_thousandths);
      break;
    case Kind::kDate: {
      const LocalDateTime& d = value->date;
      // A timestamp holds the date first, then the time; only year, month and day are taken from
      // the value.
      const ISC_DATE day = FbMaster()->getUtilInterface()->encodeDate(
          static_cast<unsigned>(d.year), static_cast<unsigned>(d.month), static_cast<unsigned>(d.day));
      Store<ISC_DATE>(at, day);
      Store<ISC_TIME>(at + sizeof(ISC_DATE), 0);  // the day at 00:00:00
      break;
    }
    case Kind::kNull:
      break;
  }
}

}  // namespace vigilato
