// A small RAII wrapper over SQLite's C API: a database connection, a prepared statement and a
// transaction, each closed, finalised or rolled back by its destructor. Every failure raises a
// ko::Exception that names the database file and says what went wrong in words a user can act
// on ("the disk is full", "another program holds it"). Values only ever reach SQL as bound
// parameters; no text of the user's or of a file is pasted into a statement.
//
//     TSqlDatabase db("logbook.sqlite");
//     TSqlTransaction transaction(db);
//     TSqlStatement insert(db, "INSERT INTO groups(name) VALUES (?1)");
//     insert.bind(1, name).run();
//     transaction.commit();  // without it, the destructor rolls everything back
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace verdimet {

// An error of SQLite, with its result code (SQLITE_FULL, SQLITE_BUSY ...).
class TSqlError : public ko::Exception {
  public:
    TSqlError(const std::string& message, int code) : ko::Exception(message), code(code) {}
    int code;
};

class TSqlDatabase {
  public:
    // Waits this long for a lock that another connection holds before a statement fails.
    static constexpr int kBusyTimeoutMs = 10000;

    // Opens the file for reading and writing; create makes it when it is not there. Raises
    // naming the file when it cannot be opened.
    explicit TSqlDatabase(const std::string& path, bool create = true);
    ~TSqlDatabase();
    TSqlDatabase(const TSqlDatabase&) = delete;
    TSqlDatabase& operator=(const TSqlDatabase&) = delete;

    // Runs statements that take no parameters and return no rows (schema, pragmas).
    void exec(const char* sql);
    // The one integer a statement such as "PRAGMA user_version" returns.
    int64_t queryInteger(const char* sql);

    int64_t lastInsertId() const;
    int changes() const;
    const std::string& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // Raises the error of SQLite's last call on this connection: "<what> '<file>': <reason>".
    [[noreturn]] void raise(int code, const char* what) const;

  private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

class TSqlStatement {
  public:
    TSqlStatement(TSqlDatabase& db, std::string_view sql);
    ~TSqlStatement();
    TSqlStatement(TSqlStatement&& other) noexcept;
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;

    // Parameters count from 1 (?1, ?2 ...). Texts and blobs are copied by SQLite.
    TSqlStatement& bind(int index, int64_t value);
    TSqlStatement& bind(int index, int value) { return bind(index, int64_t(value)); }
    TSqlStatement& bind(int index, double value);
    TSqlStatement& bind(int index, std::string_view text);
    TSqlStatement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    TSqlStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    TSqlStatement& bind(int index, std::nullptr_t);
    TSqlStatement& bind(int index, const std::optional<double>& value);
    TSqlStatement& bindBlob(int index, const void* bytes, size_t length);

    // Steps once: true when a row is there to read, false when the statement is done.
    bool step();
    // Steps to the end (an INSERT, UPDATE or DELETE), then resets for the next use.
    void run();
    // Ready to run again with the same or new bindings.
    void reset();

    int64_t integer(int column) const;
    double real(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;
    std::vector<uint8_t> blob(int column) const;

  private:
    TSqlDatabase* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// BEGIN IMMEDIATE: the write lock is taken at once (waiting up to the busy time-out), so two
// programs writing never meet halfway. What is not committed is rolled back on destruction.
class TSqlTransaction {
  public:
    explicit TSqlTransaction(TSqlDatabase& db);
    ~TSqlTransaction();
    TSqlTransaction(const TSqlTransaction&) = delete;
    TSqlTransaction& operator=(const TSqlTransaction&) = delete;

    void commit();

  private:
    TSqlDatabase& db_;
    bool open_ = true;
};

// Foreign keys unchecked for a while, outside any transaction (SQLite changes the setting only
// there): for a bulk insert that makes every row a row refers to itself, first.
class TSqlForeignKeysOff {
  public:
    explicit TSqlForeignKeysOff(TSqlDatabase& db);
    ~TSqlForeignKeysOff();
    TSqlForeignKeysOff(const TSqlForeignKeysOff&) = delete;
    TSqlForeignKeysOff& operator=(const TSqlForeignKeysOff&) = delete;

  private:
    TSqlDatabase& db_;
};

}  // namespace verdimet
