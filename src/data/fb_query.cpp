/*
 * Runs a Firebird statement with named parameters and reads its rows. Values are kept by name
 * until Open or Execute, which both check the owners, close the old cursor, obtain the transaction
 * handle, prepare if needed and bind, in that order. Open then fetches the first row into a shared
 * buffer, which the field readers decode until the next fetch overwrites it. The query also joins
 * the users of its connection and transaction, and overrides their hooks for closing the cursor
 * and for releasing or abandoning server objects. SetSql must come before the parameter setters,
 * because they accept just the names found in the text.
 */
#include "data/fb_query.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "common/text.h"
#include "data/fb_connection.h"
#include "data/fb_handle.h"
#include "data/fb_input_message.h"
#include "data/fb_output_row.h"
#include "data/fb_status.h"
#include "data/fb_transaction.h"
#include "data/fb_users.h"
#include "data/fb_watched_call.h"
#include "data/sql_parameters.h"
#include "platform/cp1252.h"

namespace vigilato {
namespace {

// The longest text a VARCHAR parameter can carry.
constexpr std::size_t kMaxTextBytes = 32765;

}  // namespace

// Holds the state that lasts between runs. A parameter that is not set again keeps its last value,
// and whenever there is no cursor, eof is true.
struct FbQuery::Impl final : FbAttachmentUser, FbTransactionUser {
  FbConnection& connection;
  FbTransaction& transaction;
  std::string sql;
  PositionalSql positional;
  std::map<std::string, FbParameterValue> values;  // by upper-cased name

  FbHandle<Firebird::IStatement> statement;
  FbHandle<Firebird::IMessageMetadata> statement_input;
  unsigned statement_type = 0;
  FbInputMessage input;
  FbOutputRow row;
  FbHandle<Firebird::IResultSet> cursor;
  bool eof = true;
  // Joined once the rest of the query is made; left as it goes, after its server objects.
  FbUsers<FbAttachmentUser>::Membership in_connection;
  FbUsers<FbTransactionUser>::Membership in_transaction;

  Impl(FbConnection& c, FbTransaction& t)
      : connection(c), transaction(t), in_connection(c.Users(), *this), in_transaction(t.Users(), *this) {}

  // A connection that went first took the statement and the cursor with it.
  ~Impl() {
    if (in_connection.OwnerAlive()) ReleaseServerObjects();
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Does nothing without a cursor, so callers need not test first. The prepared statement stays
  // for the next run.
  void CloseCursor() override {
    if (!cursor) return;
    FbWatchedCall call(connection);
    cursor->close(call.status());
    // A successful close releases the Firebird interface itself, so the handle is told the outcome
    // instead of releasing it a second time. Check() is not called: the destructor also comes
    // through here, and an exception leaving it would end the program.
    cursor.AfterEndingCall(call.ReturnedAnError());
    eof = true;
  }

  // The cursor goes before the statement it was opened from. The descriptions are dropped even
  // when no statement was prepared.
  void ReleaseServerObjects() override {
    CloseCursor();
    DropDescriptions();
    if (!statement) return;
    FbWatchedCall call(connection);
    statement->free(call.status());
    statement.AfterEndingCall(call.ReturnedAnError());
  }

  // Makes no close or free call, unlike ReleaseServerObjects; it just resets the handles. Both
  // leave the same empty state, from which Prepare starts afresh.
  void AbandonServerObjects() override {
    cursor.Reset();
    eof = true;
    DropDescriptions();
    statement.Reset();
  }

  // Both message layouts were built from the old statement's metadata, so they must not outlive
  // it. FieldCount() is 0 afterwards.
  void DropDescriptions() {
    input.Reset();
    row.Describe({});
    statement_input.Reset();
  }

  // Creates the entry as NULL on first use and returns a reference into the map, which stays valid
  // while other parameters are added. The name matches only if the list holds it in upper case.
  FbParameterValue& Parameter(std::string_view name) {
    const std::string key = UpperCaseAscii(name);
    for (const std::string& known : positional.names) {
      if (known == key) return values[key];
    }
    throw DatabaseError("Parameter '" + std::string(name) + "' not found");
  }

  void Prepare(Firebird::ITransaction* handle) {
    // Later runs stop here and reuse the statement, its type and its descriptions until a release
    // or an abandon clears them.
    if (statement) return;
    // Converted before the length is taken, because the prepare call counts bytes in the
    // connection's character set: "é" is two bytes in UTF-8 but one here.
    const std::string text = Utf8ToCp1252(positional.sql);
    Firebird::IAttachment* attachment = connection.Attachment();
    {
      FbWatchedCall call(connection);
      statement.Reset(attachment->prepare(call.status(), handle, static_cast<unsigned>(text.size()),
                                          text.c_str(), connection.Dialect(),
                                          Firebird::IStatement::PREPARE_PREFETCH_METADATA));
      call.Check();
    }
    // The metadata came with the prepare: these calls stay in the client.
    FbStatus status;
    statement_type = statement->getType(status.get());
    statement_input.Reset(statement->getInputMetadata(status.get()));
    FbHandle<Firebird::IMessageMetadata> output(statement->getOutputMetadata(status.get()));
    status.Check();
    // The row keeps this description and Open hands it back to openCursor, so rows are written in
    // the very layout the readers expect.
    row.Describe(std::move(output));
  }

  // Builds one pointer per marker, so a name listed twice yields the same value twice. A parameter
  // never set goes in as nullptr, which Fill treats as NULL of the statement's own type.
  void BindParameters() {
    std::vector<const FbParameterValue*> slots;
    slots.reserve(positional.names.size());
    for (const std::string& name : positional.names) {
      const auto found = values.find(name);
      slots.push_back(found == values.end() ? nullptr : &found->second);
    }
    input.Fill(statement_input.get(), slots);
  }

  void Fetch() {
    FbWatchedCall call(connection);
    const int result = cursor->fetchNext(call.status(), row.Buffer());
    call.Check();
    // Any result other than a row ends the selection. The error check comes first, so a failed
    // fetch raises instead of passing for the end of the data.
    eof = result != Firebird::IStatus::RESULT_OK;
  }

  // The connection and the transaction, before the query uses them.
  void RequireOwners() const {
    if (!in_connection.OwnerAlive() || !in_transaction.OwnerAlive()) {
      throw DatabaseError("Query used after its connection or transaction has gone: '" + sql + "'");
    }
  }

  void Open() {
    // Must precede CloseCursor, which already uses the connection.
    RequireOwners();
    CloseCursor();
    Firebird::ITransaction* handle = transaction.Handle();
    Prepare(handle);
    BindParameters();
    {
      // The block ends this watched call before Fetch starts its own.
      FbWatchedCall call(connection);
      cursor.Reset(
          statement->openCursor(call.status(), handle, input.Metadata(), input.Buffer(), row.Metadata(), 0));
      call.Check();
    }
    Fetch();
  }

  // Leaves no cursor behind, so afterwards Active() is false and Eof() is true.
  void Execute() {
    RequireOwners();
    CloseCursor();
    Firebird::ITransaction* handle = transaction.Handle();
    Prepare(handle);
    BindParameters();
    // Only EXECUTE PROCEDURE and RETURNING give a row back through execute.
    const bool returns_row = statement_type == isc_info_sql_stmt_exec_procedure && row.FieldCount() > 0;
    FbWatchedCall call(connection);
    statement->execute(call.status(), handle, input.Metadata(), input.Buffer(),
                       returns_row ? row.Metadata() : nullptr, returns_row ? row.Buffer() : nullptr);
    call.Check();
  }

  // The field's index, or no value when the query stands on no row (after the last one, or on an
  // empty result): the field then reads as NULL, as an empty selection does.
  std::optional<std::size_t> CurrentField(std::string_view name) const {
    if (!statement) throw DatabaseError("Query is not open: '" + std::string(name) + "'");
    // Looked up before the row test, so a misspelt name raises even on an empty result.
    const std::size_t index = row.IndexOf(name);
    if (!cursor || eof) return std::nullopt;
    return index;
  }
};

FbQuery::FbQuery(FbConnection& connection, FbTransaction& transaction)
    : impl_(std::make_unique<Impl>(connection, transaction)) {}

// Defined here because unique_ptr needs the complete Impl to destroy it.
FbQuery::~FbQuery() = default;

void FbQuery::SetSql(std::string sql) {
  Close();
  // The same text keeps both the prepared statement and the parameter values; only the cursor has
  // been closed.
  if (sql == impl_->sql) return;
  impl_->ReleaseServerObjects();
  impl_->values.clear();
  // Translation comes before the text is stored, so if it throws, sql and positional still belong
  // together.
  impl_->positional = TranslateNamedParameters(sql);
  impl_->sql = std::move(sql);
}

const std::string& FbQuery::Sql() const { return impl_->sql; }

// Like the other setters, changes only the stored value; it reaches the server at the next Open or
// ExecSQL, and an open cursor is unaffected.
void FbQuery::SetInt(std::string_view name, std::int32_t value) {
  FbParameterValue& parameter = impl_->Parameter(name);
  parameter.kind = FbParameterValue::Kind::kInt;
  parameter.int_value = value;
}

void FbQuery::SetText(std::string_view name, std::string_view utf8) {
  FbParameterValue& parameter = impl_->Parameter(name);
  std::string bytes = Utf8ToCp1252(utf8);
  // The limit applies to the converted bytes, not the UTF-8 length, and is tested before the
  // parameter's kind and text are changed.
  if (bytes.size() > kMaxTextBytes) {
    throw DatabaseError("Parameter '" + std::string(name) + "' is longer than " +
                        std::to_string(kMaxTextBytes) + " bytes");
  }
  parameter.kind = FbParameterValue::Kind::kText;
  parameter.text = std::move(bytes);
}

void FbQuery::SetMoney(std::string_view name, Money value) {
  FbParameterValue& parameter = impl_->Parameter(name);
  parameter.kind = FbParameterValue::Kind::kMoney;
  parameter.money = value;
}

void FbQuery::SetDate(std::string_view name, const LocalDateTime& day) {
  FbParameterValue& parameter = impl_->Parameter(name);
  parameter.kind = FbParameterValue::Kind::kDate;
  parameter.date = LocalDateTime{day.year, day.month, day.day, 0, 0, 0};
}

void FbQuery::SetNull(std::string_view name) { impl_->Parameter(name).kind = FbParameterValue::Kind::kNull; }

void FbQuery::Open() { impl_->Open(); }
bool FbQuery::Active() const { return static_cast<bool>(impl_->cursor); }
bool FbQuery::Eof() const { return impl_->eof; }

void FbQuery::Next() {
  // Past the last row this does nothing, so an extra call is harmless.
  if (!impl_->cursor || impl_->eof) return;
  impl_->Fetch();
}

void FbQuery::Close() { impl_->CloseCursor(); }
void FbQuery::ExecSQL() { impl_->Execute(); }

std::string FbQuery::FieldText(std::string_view name) const {
  const auto field = impl_->CurrentField(name);
  return field ? impl_->row.Text(*field) : std::string();
}

std::int32_t FbQuery::FieldInt(std::string_view name) const {
  const auto field = impl_->CurrentField(name);
  return field ? impl_->row.Int(*field) : 0;
}

Money FbQuery::FieldMoney(std::string_view name) const {
  const auto field = impl_->CurrentField(name);
  return field ? impl_->row.MoneyValue(*field) : Money{};
}

LocalDateTime FbQuery::FieldDate(std::string_view name) const {
  const auto field = impl_->CurrentField(name);
  return field ? impl_->row.Date(*field) : LocalDateTime{};
}

// Also true when the query stands on no row; Eof() tells that case from a real NULL.
bool FbQuery::FieldIsNull(std::string_view name) const {
  const auto field = impl_->CurrentField(name);
  return field ? impl_->row.IsNull(*field) : true;
}

// Needs a prepared statement but no open cursor: the columns stay known after Close(), and the
// count is 0 before the first prepare.
std::size_t FbQuery::FieldCount() const { return impl_->row.FieldCount(); }

std::string FbQuery::FieldName(std::size_t index) const {
  // Positions start at 0. The check is needed because the row's Name() indexes its fields without
  // one.
  if (index >= impl_->row.FieldCount()) throw DatabaseError("No field at position " + std::to_string(index));
  return impl_->row.Name(index);
}

}  // namespace vigilato
