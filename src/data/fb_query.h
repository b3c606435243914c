// A query on the station database: SQL text with named parameters (":name"), bound to one connection
// and one transaction. Opening or executing starts the transaction when it is not active and opens the
// connection when it is closed. The statement is prepared once and reused while its text stays the
// same, so a caller that sets new parameters and opens again pays no new prepare.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/money.h"
#include "data/database_error.h"
#include "platform/local_time.h"

namespace vigilato {

class FbConnection;
class FbTransaction;

class FbQuery {
 public:
  FbQuery(FbConnection& connection, FbTransaction& transaction);
  ~FbQuery();
  FbQuery(const FbQuery&) = delete;
  FbQuery& operator=(const FbQuery&) = delete;

  // Closes the query; a different text drops the prepared statement and the parameter values.
  void SetSql(std::string sql);
  const std::string& Sql() const;

  // Parameters by name, without regard to case; every occurrence of the name takes the value.
  void SetInt(std::string_view name, std::int32_t value);
  void SetText(std::string_view name, std::string_view utf8);
  void SetMoney(std::string_view name, Money value);
  void SetDate(std::string_view name, const LocalDateTime& day);  // the day at 00:00:00
  void SetNull(std::string_view name);

  // Runs a selection and stands on its first row (Eof() when there is none).
  void Open();
  bool Active() const;
  bool Eof() const;
  void Next();
  void Close();
  // Runs a statement that returns no rows.
  void ExecSQL();

  // Fields of the current row by name, without regard to case. NULL reads as empty text or 0, and so
  // does every field while the query stands on no row (Eof). An unknown name raises DatabaseError.
  std::string FieldText(std::string_view name) const;
  std::int32_t FieldInt(std::string_view name) const;
  Money FieldMoney(std::string_view name) const;         // a double is rounded to the nearest ten-thousandth
  LocalDateTime FieldDate(std::string_view name) const;  // a DATE of dialect 1 carries a time of day
  bool FieldIsNull(std::string_view name) const;
  // The columns of the prepared selection, by position.
  std::size_t FieldCount() const;
  std::string FieldName(std::size_t index) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vigilato
