/*
 * Turns the raw bytes of a fetched message into text, integers, money and dates. Describe must run
 * first: it records where each column lies and sizes the buffer that the caller then has the
 * client library fill. Each typed reader tests the null flag, picks a conversion by the recorded
 * column type and raises DatabaseError for a type it cannot convert. Readers take a field index
 * that must come from IndexOf or be below FieldCount.
 */
#include "data/fb_output_row.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "common/text.h"
#include "data/fb_status.h"
#include "platform/cp1252.h"

namespace vigilato {
namespace {

template <typename T>
T Load(const unsigned char* at) {
  // Columns are plain bytes inside the message, so they are copied out rather than read through a
  // cast pointer, which would break the alignment and aliasing rules.
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// An exponent of 0 gives 1, and 18 is the largest whose result fits in 64 bits.
std::int64_t PowerOfTen(int exponent) {
  std::int64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

// `count` units of 10^`from_scale` as units of 10^`to_scale`, halves away from zero.
std::int64_t Rescale(std::int64_t count, int from_scale, int to_scale) {
  // Going to a finer scale is exact: 1234 at scale -2 becomes 123400 at scale -4.
  if (from_scale >= to_scale) return count * PowerOfTen(from_scale - to_scale);
  const std::int64_t divisor = PowerOfTen(to_scale - from_scale);
  const std::int64_t quotient = count / divisor;
  const std::int64_t remainder = count % divisor;
  // Division truncates toward zero, so -250 from scale -2 to 0 gives quotient -2 and remainder
  // -50; twice 50 reaches the divisor 100 and the result is -3. The sign comes from count because
  // the quotient may be 0, as for -50, which becomes -1.
  if (2 * std::abs(remainder) >= divisor) return quotient + (count < 0 ? -1 : 1);
  return quotient;
}

std::string ScaledText(std::int64_t count, int scale) {
  if (scale >= 0) return std::to_string(count * PowerOfTen(scale));
  const std::int64_t divisor = PowerOfTen(-scale);
  // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
  // counterpart does not fit in a signed integer.
  const std::uint64_t magnitude =
      count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  std::string fraction = std::to_string(magnitude % static_cast<std::uint64_t>(divisor));
  // Restores the leading zeros that to_string drops: -1205 at scale -2 leaves the fraction "5",
  // padded to "05", for "-12.05".
  fraction.insert(0, static_cast<std::size_t>(-scale) - fraction.size(), '0');
  // The sign is appended rather than put before the digits with `"-" + digits`: at -O3, GCC 12 warns
  // falsely (-Wrestrict) about the insertion at the front that this inlines.
  std::string text = count < 0 ? "-" : "";
  text += std::to_string(magnitude / static_cast<std::uint64_t>(divisor));
  return text + "." + fraction;
}

// Fifteen significant digits hide binary rounding noise: 0.30000000000000004 is written as 0.3.
std::string FloatingText(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string DateText(const LocalDateTime& d, bool with_time) {
  char buffer[40];
  // A timestamp at exactly midnight is written as a date alone, like a column without a time.
  if (with_time && (d.hour != 0 || d.minute != 0 || d.second != 0)) {
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month, d.year, d.hour,
                  d.minute, d.second);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year);
  }
  return buffer;
}

// Fractions of a second are decoded but dropped, since the result goes no finer than seconds.
LocalDateTime DecodeDate(ISC_DATE date, ISC_TIME time) {
  unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;
  Firebird::IUtil* util = FbMaster()->getUtilInterface();
  util->decodeDate(date, &year, &month, &day);
  util->decodeTime(time, &hours, &minutes, &seconds, &fractions);
  return LocalDateTime{static_cast<int>(year),  static_cast<int>(month),   static_cast<int>(day),
                       static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds)};
}

// Being noreturn, it can end a value-returning reader without a return statement after it.
[[noreturn]] void RaiseConversion(const std::string& name, const char* target) {
  throw DatabaseError("Field '" + name + "' cannot be read as " + target);
}

}  // namespace

// An empty description leaves no fields and makes Buffer() return nullptr. A pointer taken from
// Buffer() must not be kept across this call, as the storage can move.
void FbOutputRow::Describe(FbHandle<Firebird::IMessageMetadata> output) {
  metadata_ = std::move(output);
  fields_.clear();
  buffer_.clear();
  if (!metadata_) return;
  FbStatus status;
  const unsigned count = metadata_->getCount(status.get());
  status.Check();
  for (unsigned i = 0; i < count; ++i) {
    Field field;
    field.name = UpperCaseAscii(Cp1252ToUtf8(metadata_->getAlias(status.get(), i)));
    // The low bit of a Firebird type code marks a nullable column; with it cleared, the code can
    // be compared directly with the SQL_ constants.
    field.type = metadata_->getType(status.get(), i) & ~1u;
    field.scale = metadata_->getScale(status.get(), i);
    field.length = metadata_->getLength(status.get(), i);
    field.offset = metadata_->getOffset(status.get(), i);
    field.null_offset = metadata_->getNullOffset(status.get(), i);
    status.Check();
    fields_.push_back(std::move(field));
  }
  buffer_.assign(metadata_->getMessageLength(status.get()), 0);
  status.Check();
}

// When two columns share an alias, the first one is found.
std::size_t FbOutputRow::IndexOf(std::string_view name) const {
  const std::string wanted = UpperCaseAscii(name);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == wanted) return i;
  }
  throw DatabaseError("Field '" + std::string(name) + "' not found");
}

bool FbOutputRow::IsNull(std::size_t field) const {
  return Load<std::int16_t>(buffer_.data() + fields_[field].null_offset) != 0;
}

// Returns the stored count without applying the scale: 12.34 in a column of scale -2 comes back as
// 1234, and the caller must combine it with the field's scale.
std::int64_t FbOutputRow::ScaledInteger(std::size_t field) const {
  switch (fields_[field].type) {
    case SQL_SHORT:
      return Load<std::int16_t>(At(field));
    case SQL_LONG:
      return Load<std::int32_t>(At(field));
    case SQL_INT64:
      return Load<std::int64_t>(At(field));
    case SQL_BOOLEAN:
      return *At(field) != 0 ? 1 : 0;
    default:
      RaiseConversion(fields_[field].name, "a number");
  }
}

double FbOutputRow::Floating(std::size_t field) const {
  const unsigned type = fields_[field].type;
  // A FLOAT occupies four bytes and must be loaded at that width before it is widened to double.
  if (type == SQL_FLOAT) return Load<float>(At(field));
  if (type == SQL_DOUBLE || type == SQL_D_FLOAT) return Load<double>(At(field));
  return static_cast<double>(ScaledInteger(field)) / static_cast<double>(PowerOfTen(-fields_[field].scale));
}

std::string FbOutputRow::Text(std::size_t field) const {
  if (IsNull(field)) return {};
  const Field& f = fields_[field];
  switch (f.type) {
    case SQL_TEXT:
      // A CHAR column has a fixed length, so its padding spaces stay in the text.
      return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(At(field)), f.length));
    case SQL_VARYING:
      // A VARCHAR starts with a two-byte length, followed by that many bytes; the field's own
      // length is just the maximum.
      return Cp1252ToUtf8(
          std::string_view(reinterpret_cast<const char*>(At(field)) + 2, Load<std::uint16_t>(At(field))));
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FloatingText(Floating(field));
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
      return DateText(Date(field), f.type == SQL_TIMESTAMP);
    case SQL_BOOLEAN:
      return ScaledInteger(field) != 0 ? "True" : "False";
    default:
      // Integer types end here, and ScaledInteger raises for types it does not know.
      return ScaledText(ScaledInteger(field), f.scale);
  }
}

std::int32_t FbOutputRow::Int(std::size_t field) const {
  if (IsNull(field)) return 0;
  const Field& f = fields_[field];
  double value = 0;
  if (f.type == SQL_TEXT || f.type == SQL_VARYING) {
    // Trimming removes CHAR padding, so "12  " reads as 12, while "12a" or blank text raises.
    const std::string text = TrimSpaces(Text(field));
    char* end = nullptr;
    const long long parsed = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    // The empty test must come first, because end is still null when nothing was parsed.
    if (text.empty() || *end != '\0') RaiseConversion(f.name, "an integer");
    value = static_cast<double>(parsed);
  } else if (f.type == SQL_FLOAT || f.type == SQL_DOUBLE || f.type == SQL_D_FLOAT) {
    value = std::round(Floating(field));
  } else if (f.type == SQL_SHORT || f.type == SQL_LONG || f.type == SQL_INT64 || f.type == SQL_BOOLEAN) {
    value = static_cast<double>(Rescale(ScaledInteger(field), f.scale, 0));
  } else {
    RaiseConversion(f.name, "an integer");
  }
  // Checked before the cast, since converting an out-of-range double to an integer is undefined.
  // Precision lost in large 64-bit values does not matter, as they lie far outside this range.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    RaiseConversion(f.name, "a 32-bit integer");
  }
  return static_cast<std::int32_t>(value);
}

Money FbOutputRow::MoneyValue(std::size_t field) const {
  if (IsNull(field)) return {};
  const Field& f = fields_[field];
  if (f.type == SQL_FLOAT || f.type == SQL_DOUBLE || f.type == SQL_D_FLOAT) {
    return Money::FromDouble(Floating(field));  // dialect-1 NUMERIC: a double off by rounding noise
  }
  if (f.type == SQL_SHORT || f.type == SQL_LONG || f.type == SQL_INT64) {
    // Money counts ten-thousandths, hence the target scale of -4.
    return Money::FromCount(Rescale(ScaledInteger(field), f.scale, -4));
  }
  RaiseConversion(f.name, "money");
}

LocalDateTime FbOutputRow::Date(std::size_t field) const {
  if (IsNull(field)) return {};
  const Field& f = fields_[field];
  if (f.type == SQL_TIMESTAMP) {
    // A timestamp is stored as the date followed directly by the time.
    return DecodeDate(Load<ISC_DATE>(At(field)), Load<ISC_TIME>(At(field) + sizeof(ISC_DATE)));
  }
  if (f.type == SQL_TYPE_DATE) return DecodeDate(Load<ISC_DATE>(At(field)), 0);
  RaiseConversion(f.name, "a date");
}

}  // namespace vigilato
