/*
 * Implements the SQLite wrapper. TSqlDatabase owns the connection, opened with extended result
 * codes and a busy timeout. Every failure passes through raise, which builds the message from the
 * verb, the file path, SQLite's last error text and advice matched on the low byte of the code.
 * TSqlStatement prepares, binds, steps and reads columns, raising through its database.
 * TSqlTransaction begins immediately and rolls back unless commit succeeded. TSqlForeignKeysOff
 * switches foreign-key checks off for its lifetime.
 */
#include "logbook/sqlite_database.h"

#include <sqlite3.h>

namespace verdimet {

namespace {

// What a user can do about the failures that happen outside the program's own faults.
const char* advice(int code) {
    // Extended codes such as SQLITE_BUSY_SNAPSHOT keep their primary code in the low byte, so
    // masking matches them too.
    switch (code & 0xFF) {
        case SQLITE_FULL:
            return "; free some space on the disk and try again";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "; another program keeps it busy: try again when it is done";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return "; check that the file and its folder may be written";
        case SQLITE_NOTADB:
            return "; it is no logbook";
        case SQLITE_CORRUPT:
            return "; the file is damaged: restore it from a backup";
        default:
            return "";
    }
}

}  // namespace

TSqlDatabase::TSqlDatabase(const std::string& path, bool create) : path_(path) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite may hand back a connection carrying the error text; without one, the generic text
        // for the code is used. Closing a null handle does nothing.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        db_ = nullptr;
        throw TSqlError(ko::formatText("Cannot open the logbook '%s': %s%s", path.c_str(),
                                       reason.c_str(), advice(code)),
                        code);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

TSqlDatabase::~TSqlDatabase() {
    // close_v2 defers the close until every statement of the connection is finalised.
    sqlite3_close_v2(db_);
}

void TSqlDatabase::exec(const char* sql) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) raise(code, "Cannot change the logbook");
}

int64_t TSqlDatabase::queryInteger(const char* sql) {
    TSqlStatement statement(*this, sql);
    // A statement that yields no row gives 0.
    return statement.step() ? statement.integer(0) : 0;
}

int64_t TSqlDatabase::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int TSqlDatabase::changes() const {
    return sqlite3_changes(db_);
}

void TSqlDatabase::raise(int code, const char* what) const {
    // sqlite3_errmsg is read here, before any other call on the connection can replace it.
    throw TSqlError(
        ko::formatText("%s '%s': %s%s", what, path_.c_str(), sqlite3_errmsg(db_), advice(code)),
        code);
}

// ---- TSqlStatement

TSqlStatement::TSqlStatement(TSqlDatabase& db, std::string_view sql) : db_(&db) {
    const int code =
        sqlite3_prepare_v2(db.handle(), sql.data(), int(sql.size()), &statement_, nullptr);
    if (code != SQLITE_OK) db.raise(code, "Cannot read the logbook");
}

TSqlStatement::~TSqlStatement() {
    sqlite3_finalize(statement_);
}

TSqlStatement::TSqlStatement(TSqlStatement&& other) noexcept
    : db_(other.db_), statement_(other.statement_) {
    // A moved-from statement holds null, and finalising null does nothing.
    other.statement_ = nullptr;
}

namespace {

void checkBind(TSqlDatabase& db, int code) {
    if (code != SQLITE_OK) db.raise(code, "Cannot use the logbook");
}

}  // namespace

TSqlStatement& TSqlStatement::bind(int index, int64_t value) {
    checkBind(*db_, sqlite3_bind_int64(statement_, index, value));
    return *this;
}

TSqlStatement& TSqlStatement::bind(int index, double value) {
    checkBind(*db_, sqlite3_bind_double(statement_, index, value));
    return *this;
}

TSqlStatement& TSqlStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller's buffer may go
    // away afterwards.
    checkBind(*db_, sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

TSqlStatement& TSqlStatement::bind(int index, std::nullptr_t) {
    checkBind(*db_, sqlite3_bind_null(statement_, index));
    return *this;
}

TSqlStatement& TSqlStatement::bind(int index, const std::optional<double>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
}

TSqlStatement& TSqlStatement::bindBlob(int index, const void* bytes, size_t length) {
    // A blob of no bytes is an empty blob, not NULL.
    static const uint8_t kNothing = 0;
    // A null pointer would bind NULL; a one-byte placeholder with length 0 binds an empty blob
    // instead.
    checkBind(*db_, sqlite3_bind_blob64(statement_, index, length ? bytes : &kNothing, length,
                                        SQLITE_TRANSIENT));
    return *this;
}

bool TSqlStatement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // The message says write or read according to whether the statement changes the database.
    const bool writing = !sqlite3_stmt_readonly(statement_);
    try {
        db_->raise(code, writing ? "Cannot write the logbook" : "Cannot read the logbook");
    } catch (const TSqlError&) {
        sqlite3_reset(statement_);  // after the message is taken: reset keeps the error's text
        throw;
    }
}

void TSqlStatement::run() {
    while (step()) {
    }
    // reset also clears bindings, so every parameter must be bound again before the next run.
    reset();
}

void TSqlStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int64_t TSqlStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double TSqlStatement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::optional<double> TSqlStatement::optionalReal(int column) const {
    if (isNull(column)) return std::nullopt;
    return real(column);
}

std::string TSqlStatement::text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The byte count is used, so embedded zero bytes survive; a NULL column gives "".
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement_, column))) : "";
}

bool TSqlStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::vector<uint8_t> TSqlStatement::blob(int column) const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    // A NULL column and an empty blob both give an empty vector.
    return bytes ? std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(statement_, column))
                 : std::vector<uint8_t>();
}

// ---- TSqlTransaction

TSqlTransaction::TSqlTransaction(TSqlDatabase& db) : db_(db) {
    // exec raises on failure, so a transaction that could not begin is never constructed and never
    // rolled back.
    db.exec("BEGIN IMMEDIATE");
}

TSqlTransaction::~TSqlTransaction() {
    // Nothing may be thrown here: a failed rollback leaves SQLite to undo the transaction
    // when the connection closes.
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqlTransaction::commit() {
    db_.exec("COMMIT");
    // If COMMIT throws, open_ stays true and the destructor rolls back.
    open_ = false;
}

// ---- TSqlForeignKeysOff

TSqlForeignKeysOff::TSqlForeignKeysOff(TSqlDatabase& db) : db_(db) {
    db.exec("PRAGMA foreign_keys = OFF");
}

TSqlForeignKeysOff::~TSqlForeignKeysOff() {
    // Errors are ignored here, as a destructor must not throw.
    sqlite3_exec(db_.handle(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
}

}  // namespace verdimet
