/*
 * Tests the SQLite wrapper: values bound as parameters come back as they went in, an uncommitted
 * transaction is rolled back when it leaves scope, and error messages name the file and say
 * whether it was being opened, read or written.
 */
#include "logbook/sqlite_database.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace verdimet {
namespace {

using testing_support::errorText;
using testing_support::TempDir;

TEST(SqliteDatabaseTest, ValuesGoInAsParametersAndComeBackAsTheyWere) {
    TempDir dir;
    TSqlDatabase db("values.sqlite");
    db.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB)");
    TSqlStatement insert(db, "INSERT INTO t VALUES (?1, ?2, ?3, ?4)");
    // Quotes and SQL in the text are bound as a parameter, so they are stored as plain text and
    // read back unchanged.
    const std::string quoted = "it's \"quoted\"; DROP TABLE t; --";
    const std::vector<uint8_t> bytes = {0, 1, 0xFF, 0};
    // 1 << 40 does not fit in 32 bits, so this checks that the integer bind keeps all 64.
    insert.bind(1, int64_t(1) << 40)
        .bind(2, 0.25)
        .bind(3, quoted)
        .bindBlob(4, bytes.data(), 4)
        .run();
    // An empty optional binds NULL. A null pointer with size 0 still stores an empty blob, not
    // NULL.
    insert.bind(1, -1).bind(2, std::optional<double>()).bind(3, "").bindBlob(4, nullptr, 0).run();
    // changes counts only the last statement's rows, one; the second insert has rowid 2.
    EXPECT_EQ(db.changes(), 1);
    EXPECT_EQ(db.lastInsertId(), 2);

    TSqlStatement read(db, "SELECT i, r, s, b FROM t ORDER BY rowid");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.integer(0), int64_t(1) << 40);
    EXPECT_EQ(read.optionalReal(1), 0.25);
    EXPECT_EQ(read.text(2), quoted);
    EXPECT_EQ(read.blob(3), bytes);
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.optionalReal(1), std::nullopt);
    EXPECT_TRUE(read.blob(3).empty());
    EXPECT_FALSE(read.isNull(3));  // an empty blob, not NULL
    EXPECT_FALSE(read.step());
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM t"), 2);
}

TEST(SqliteDatabaseTest, ATransactionNotCommittedIsRolledBack) {
    TempDir dir;
    TSqlDatabase db("rollback.sqlite");
    db.exec("CREATE TABLE t (i INTEGER)");
    {
        TSqlTransaction kept(db);
        db.exec("INSERT INTO t VALUES (1)");
        kept.commit();
    }
    try {
        TSqlTransaction broken(db);
        db.exec("INSERT INTO t VALUES (2)");
        // Preparing a statement on a missing table throws, so commit is never reached and leaving
        // scope rolls back the insert of 2, leaving the sum at 1.
        TSqlStatement(db, "INSERT INTO nowhere VALUES (3)");
    } catch (const TSqlError&) {
    }
    EXPECT_EQ(db.queryInteger("SELECT sum(i) FROM t"), 1);
}

TEST(SqliteDatabaseTest, ErrorsNameTheFileAndWhatToDo) {
    TempDir dir;
    TSqlDatabase db("errors.sqlite");
    EXPECT_EQ(errorText([&] { TSqlStatement(db, "SELECT * FROM nowhere"); }),
              "Cannot read the logbook 'errors.sqlite': no such table: nowhere");
    db.exec("CREATE TABLE t (i INTEGER UNIQUE)");
    db.exec("INSERT INTO t VALUES (1)");
    TSqlStatement twice(db, "INSERT INTO t VALUES (1)");
    // The constraint fails when the statement runs, not when it is prepared, so the error names
    // writing.
    EXPECT_EQ(errorText([&] { twice.run(); }),
              "Cannot write the logbook 'errors.sqlite': UNIQUE constraint failed: t.i");
    EXPECT_EQ(errorText([] { TSqlDatabase("no-folder/x.sqlite"); }),
              "Cannot open the logbook 'no-folder/x.sqlite': unable to open database file; check "
              "that the file and its folder may be written");
}

}  // namespace
}  // namespace verdimet
