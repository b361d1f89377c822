// The Logbook window's model against the logbook's own query of the same filter and order, and
// against `verdimet-cli logbook list --json` with the same options: paging, sorting, the count,
// and edits with their undo keeping the rows those of the query.
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gui_support/gui_test_main.h"
#include "gui_support/logbooks.h"
#include "views/logbook/logbook_model.h"

using namespace verdimet;

namespace {

// Kept small so that the constructor's first read gives 7 rows and one fetchMore brings the total
// to 14, which rowsComePageByPage counts on and which editedRowsKeepTheOrder needs to pick rows up
// to index 12.
constexpr int kPage = 7;  // rows a page: the 96 measurements come in many pages

// Spins the event loop for up to 20 seconds until the model has no read under way; false on a
// timeout, which callers turn into a failed check instead of comparing half-read rows.
bool settled(const LogbookModel& model) {
    return QTest::qWaitFor([&] { return !model.reading(); }, 20000);
}

// Every page asked for, as a view scrolled to the end does.
bool fetchAll(LogbookModel& model) {
    // A read started by the constructor, setFilter or sort is waited for first, so the loop starts
    // from the rows it brings.
    if (!settled(model)) return false;
    // Each fetchMore is followed by a wait, so pages are asked for one at a time until
    // canFetchMore reports no more rows.
    while (model.canFetchMore({})) {
        model.fetchMore({});
        if (!settled(model)) return false;
    }
    return true;
}

// Only the rows fetched so far are listed, in the model's row order.
std::vector<int64_t> shownIds(const LogbookModel& model) {
    std::vector<int64_t> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.entry(row).id);
    return ids;
}

// The first n rows of the logbook's query (all of them for n < 0).
std::vector<int64_t> queryIds(const QString& path, const TLogbookFilter& filter,
                              const TLogbookOrder& order = {}, int n = -1,
                              std::vector<std::string> parameters = {}) {
    // Opens the file through the logbook itself, so the expected ids come from its own query and
    // not through the model.
    TLogbook logbook(path.toStdString(), false);
    TLogbookPage page;
    // 100000 stands well above the sample's 96 measurements, so n < 0 returns every row; a given n
    // lets the result be compared with a model that has fetched only n rows.
    page.limit = n < 0 ? 100000 : n;
    page.parameters = std::move(parameters);
    std::vector<int64_t> ids;
    for (const TLogbookEntry& row : logbook.rows(filter, order, page))
        ids.push_back(row.id);
    return ids;
}

// The id is looked up in the file directly; at(0) throws on an empty result, so an unknown id
// fails the test instead of reading past the end.
TLogbookEntry stored(const QString& path, int64_t id) {
    TLogbook logbook(path.toStdString(), false);
    return logbook.measurements({id}, false).at(0).entry;
}

// The options of `verdimet-cli logbook list` for the filter.
QStringList cliOptions(const TLogbookFilter& filter) {
    QStringList options;
    // An empty value leaves its option out entirely, so an unset field of the filter never reaches
    // the command line.
    auto add = [&](const char* option, const std::string& value) {
        if (!value.empty()) options << option << QString::fromStdString(value);
    };
    add("--from", filter.from);
    add("--to", filter.to);
    add("--instrument", filter.instrument);
    add("--protocol", filter.protocol);
    add("--text", filter.text);
    // The group is passed even when it is an empty string, because a present but empty group ("no
    // group") is a different case from an absent one.
    if (filter.group) options << "--group" << QString::fromStdString(*filter.group);
    // Indexed by int(filter.flagged), so the names must follow the order of TFlaggedRows' values;
    // --flagged is passed every time, the default included.
    const char* const flagged[] = {"hidden", "shown", "only"};
    options << "--flagged" << flagged[int(filter.flagged)];
    return options;
}

// One named filter of the data-driven test; the name becomes the tag of its data row.
struct FilterCase {
    const char* name;
    TLogbookFilter filter;
};

// Starts from a default filter and lets the lambda change only the fields a case is about.
TLogbookFilter filterOf(std::function<void(TLogbookFilter&)> set) {
    TLogbookFilter filter;
    set(filter);
    return filter;
}

const std::vector<FilterCase>& filterCases() {
    // Built once and returned by reference, so the _data function and the test function index the
    // same cases by position.
    static const std::vector<FilterCase> cases = {
        {"everything but the flagged", {}},
        {"a day", filterOf([](auto& f) { f.from = f.to = "2024-05-15"; })},
        {"hours of a day",
         filterOf([](auto& f) { f.from = "2024-05-16T08:30", f.to = "2024-05-16T10"; })},
        {"an instrument", filterOf([](auto& f) { f.instrument = "Verdimet-2"; })},
        {"a protocol", filterOf([](auto& f) { f.protocol = "OJIP"; })},
        {"a reading", filterOf([](auto& f) { f.protocol = "Temperature [°C]"; })},
        {"text in any case", filterOf([](auto& f) { f.text = "LEAF 2"; })},
        {"a group", filterOf([](auto& f) { f.group = "control"; })},
        {"no group", filterOf([](auto& f) { f.group = ""; })},
        {"flagged shown", filterOf([](auto& f) { f.flagged = TFlaggedRows::shown; })},
        {"flagged only", filterOf([](auto& f) { f.flagged = TFlaggedRows::only; })},
        {"all of them", filterOf([](auto& f) {
             // Every field is set at once, so the model and the command line must agree when all
             // the options are given together.
             f.from = "2024-05-16";
             f.instrument = "Verdimet-1";
             f.text = "plot";
             f.group = "control";
             f.flagged = TFlaggedRows::shown;
         })},
        {"nothing", filterOf([](auto& f) { f.text = "no such text"; })},
    };
    return cases;
}

}  // namespace

class LogbookModelTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each test function; an empty path means the sample logbook could not be made in
    // the temporary directory.
    void init() {
        path = gui_test::sampleLogbook(dir.path());
        QVERIFY(!path.isEmpty());
    }

    // The rows, their texts and the count are those `verdimet-cli logbook list --json` gives for
    // the same options, page after page, and the logbook's own query's.
    void rowsAreThoseOfTheCommandLine_data() {
        // Each data row carries only the index of a filter case and is tagged with its name.
        QTest::addColumn<int>("at");
        for (size_t i = 0; i < filterCases().size(); ++i)
            QTest::addRow("%s", filterCases()[i].name) << int(i);
    }
    void rowsAreThoseOfTheCommandLine() {
        QFETCH(int, at);
        const TLogbookFilter& filter = filterCases()[size_t(at)].filter;
        // kPage makes the model read in small pages, so fetchAll has to ask for many of them.
        LogbookModel model(path.toStdString(), nullptr, kPage);
        // The tester checks the model's signals and indexes while the test runs, and it may fetch
        // pages of its own.
        QAbstractItemModelTester tester(&model);
        model.setFilter(filter);
        QVERIFY(fetchAll(model));

        // The command-line tool is run on the same file with the options built from the same
        // filter, so both readers see the same rows.
        const gui_test::CliRun listed = gui_test::runCli(
            QStringList{"logbook", "--logbook", path, "list", "--json"} + cliOptions(filter));
        QCOMPARE(listed.status, 0);
        const QJsonArray rows = QJsonDocument::fromJson(listed.out).array();
        // The row counts must match before the cells are compared one row at a time.
        QCOMPARE(model.rowCount(), int(rows.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            const QJsonObject json = rows[row].toObject();
            auto cell = [&](int column) { return model.index(row, column).data().toString(); };
            QCOMPARE(model.entry(row).id, int64_t(json["id"].toInteger()));
            QCOMPARE(cell(LogbookModel::timeColumn), json["time"].toString());
            QCOMPARE(cell(LogbookModel::instrumentColumn), json["instrument"].toString());
            QCOMPARE(cell(LogbookModel::protocolColumn), json["protocol"].toString());
            QCOMPARE(cell(LogbookModel::descriptionColumn), json["description"].toString());
            QCOMPARE(cell(LogbookModel::groupColumn), json["group"].toString());
            // The flagged cell is empty for an unflagged row, "Yes" for a flag without a reason,
            // and otherwise "Yes: " and the reason; a reason "wilted" gives "Yes: wilted".
            const QString reason = json["flag_reason"].toString();
            const QString flagged = !json["flagged"].toBool() ? ""
                                    : reason.isEmpty()        ? "Yes"
                                                              : "Yes: " + reason;
            QCOMPARE(cell(LogbookModel::flaggedColumn), flagged);
            // A description cell's accessible text must be the text it displays.
            QCOMPARE(model.index(row, LogbookModel::descriptionColumn)
                         .data(Qt::AccessibleTextRole)
                         .toString(),
                     cell(LogbookModel::descriptionColumn));
        }
        // The full list must also equal the logbook's own query, not only the command line's
        // output.
        QCOMPARE(shownIds(model), queryIds(path, filter));
        // The count arrives apart from the rows and may come later, so it is waited for.
        QTRY_VERIFY(model.count().has_value());
        QCOMPARE(*model.count(), int64_t(rows.size()));
        // countText words the count with measurementCount, the same wording the window's count
        // label is checked against.
        QCOMPARE(model.countText(), LogbookModel::measurementCount(rows.size()));
    }

    // A page at a time, asked for by the view; a second ask while a page is on its way brings
    // no second copy of it.
    void rowsComePageByPage() {
        LogbookModel model(path.toStdString(), nullptr, kPage);
        // Straight after construction no count has arrived yet, and the text says it is being
        // counted.
        QCOMPARE(model.countText(), QString("Counting measurements…"));
        QVERIFY(settled(model));
        // The constructor reads the first page by itself, before any fetchMore.
        QCOMPARE(model.rowCount(), kPage);
        QVERIFY(model.canFetchMore({}));
        // Two asks in a row while the second page is still being read must add one page only: 14
        // rows, not 21.
        model.fetchMore({});
        model.fetchMore({});
        QVERIFY(settled(model));
        QCOMPARE(model.rowCount(), 2 * kPage);
        QVERIFY(fetchAll(model));
        QVERIFY(!model.canFetchMore({}));
        QCOMPARE(shownIds(model), queryIds(path, {}));
        // With no filter and every row fetched, the count equals the number of rows.
        QTRY_COMPARE(model.count(), std::optional<int64_t>(model.rowCount()));
    }

    // By any column, either way, a parameter too (measurements without it first when ascending).
    void sortsByEveryColumn_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        // Columns 0 to 5 are the fixed ones and 6 and 7 the two parameters set in the test, so the
        // names follow the model's column order.
        const char* const names[] = {"time",  "instrument", "protocol", "description",
                                     "group", "flagged",    "Fv/Fm",    "PI_ABS"};
        // Six fixed columns and two parameter columns, each in both directions: 16 data rows.
        for (int column = 0; column < 8; ++column)
            for (bool descending : {false, true})
                QTest::addRow("%s %s", names[column], descending ? "descending" : "ascending")
                    << column << descending;
    }
    void sortsByEveryColumn() {
        QFETCH(int, column);
        QFETCH(bool, descending);
        const std::vector<std::string> parameters = {"Fv/Fm", "PI_ABS"};
        LogbookModel model(path.toStdString(), nullptr, kPage);
        QAbstractItemModelTester tester(&model);
        TLogbookFilter filter;
        // Flagged rows are shown, so sorting by the flagged column has both kinds of rows to put
        // in order.
        filter.flagged = TFlaggedRows::shown;
        model.setFilter(filter);
        // The parameter columns exist only once parameters are set, so this has to come before
        // sort names column 6 or 7.
        model.setParameters(parameters);
        model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QVERIFY(fetchAll(model));

        // The model's fixed columns in column order, so the column number indexes the query's
        // matching column.
        const TLogbookColumn columns[] = {TLogbookColumn::time,     TLogbookColumn::instrument,
                                          TLogbookColumn::protocol, TLogbookColumn::description,
                                          TLogbookColumn::group,    TLogbookColumn::flagged};
        TLogbookOrder order;
        order.descending = descending;
        // A parameter column sorts by the parameter's name: with six fixed columns, column 7 gives
        // parameters[1], PI_ABS.
        if (column < LogbookModel::firstParameterColumn) {
            order.column = columns[column];
        } else {
            order.column = TLogbookColumn::parameter;
            order.parameter = parameters[size_t(column - LogbookModel::firstParameterColumn)];
        }
        QCOMPARE(shownIds(model), queryIds(path, filter, order));
        QCOMPARE(model.headerData(LogbookModel::firstParameterColumn, Qt::Horizontal).toString(),
                 QString("Fv/Fm"));
        // The parameter cells show the figures as the grid showed them.
        TLogbook logbook(path.toStdString(), false);
        TLogbookPage page;
        // 1000 stands above the sample's row count, so the query returns every row the model has
        // fetched.
        page.limit = 1000;
        page.parameters = parameters;
        const std::vector<TLogbookEntry> rows = logbook.rows(filter, order, page);
        int withFigure = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            // parameters[0] is the figure for Fv/Fm, the first parameter asked for; an empty
            // optional means the measurement has none and its cell must be empty.
            const auto& figure = rows[size_t(row)].parameters[0];
            withFigure += figure.has_value();
            QCOMPARE(model.index(row, LogbookModel::firstParameterColumn).data().toString(),
                     figure ? QString::fromStdString(figure->text) : QString());
        }
        // At least one figure must have been found, or the loop would only have compared empty
        // cells.
        QVERIFY(withFigure > 0);
    }

    // Description and group in place, flag and unflag: the logbook has them at once, the rows
    // stay those of the query (a flagged row leaves while flagged rows are hidden and comes back
    // in its place on undo), and undo and redo put the marks back and forth.
    void editsAreUndoneAndMadeAgain() {
        LogbookModel model(path.toStdString(), nullptr, kPage);
        QAbstractItemModelTester tester(&model);
        QVERIFY(settled(model));
        // One more page, so the model holds two pages before the edits.
        model.fetchMore({});
        QVERIFY(settled(model));
        // The rows before any edit: the undo of the flag must put them back at the top of the
        // list.
        const std::vector<int64_t> before = shownIds(model);
        // The shown rows must be the first rowCount rows of the query for the model's current
        // filter and order; rows not fetched yet are left out of the comparison.
        auto inLineWithTheQuery = [&] {
            return shownIds(model) ==
                   queryIds(path, model.filter(), model.order(), model.rowCount());
        };

        const int64_t described = model.entry(2).id;
        const std::string oldDescription = model.entry(2).description;
        // setData writes to the file at once, since stored reads the value back through a logbook
        // of its own.
        QVERIFY(model.setData(model.index(2, LogbookModel::descriptionColumn), "new leaf"));
        QCOMPARE(stored(path, described).description, std::string("new leaf"));
        QCOMPARE(model.index(2, LogbookModel::descriptionColumn).data().toString(),
                 QString("new leaf"));
        // The group is stored trimmed: " thinned " becomes "thinned".
        QVERIFY(model.setData(model.index(3, LogbookModel::groupColumn), " thinned "));
        QCOMPARE(stored(path, model.entry(3).id).group, std::string("thinned"));

        // Rows 1 and 5 are flagged together in one call, which makes one command on the undo
        // stack.
        const std::vector<int64_t> flagged = {model.entry(1).id, model.entry(5).id};
        QVERIFY(model.flag(flagged, "shaded by a neighbour"));
        QCOMPARE(stored(path, flagged[0]).flagReason, std::string("shaded by a neighbour"));
        QVERIFY(stored(path, flagged[1]).flagged);
        const std::vector<int64_t> afterFlag = shownIds(model);
        // The default filter hides flagged rows, so neither id may still be shown.
        for (int64_t id : flagged)
            QVERIFY(std::find(afterFlag.begin(), afterFlag.end(), id) == afterFlag.end());
        QVERIFY(inLineWithTheQuery());
        // The count follows the filter that hides flagged rows, so after the flag it must equal
        // the query's count for the default filter.
        QTRY_COMPARE(model.count(), std::optional<int64_t>(int64_t(queryIds(path, {}).size())));
        // Three commands: the description, the group and the one flag of both rows.
        QCOMPARE(model.undoStack().count(), 3);

        // Undo takes the latest command first, so the flag goes before the group and the
        // description.
        model.undoStack().undo();  // the flag
        QVERIFY(!stored(path, flagged[0]).flagged);
        // Unflagging also clears the reason stored with the flag.
        QCOMPARE(stored(path, flagged[0]).flagReason, std::string());
        // Back in their places; the model checker may have fetched pages since.
        const std::vector<int64_t> afterUndo = shownIds(model);
        // The tester may have fetched more pages, so only the leading rows are compared with those
        // before the edits.
        QVERIFY(afterUndo.size() >= before.size());
        QCOMPARE(std::vector<int64_t>(afterUndo.begin(), afterUndo.begin() + before.size()),
                 before);
        QVERIFY(inLineWithTheQuery());
        model.undoStack().undo();  // the group
        model.undoStack().undo();  // the description
        QCOMPARE(stored(path, described).description, oldDescription);
        QCOMPARE(model.index(2, LogbookModel::descriptionColumn).data().toString(),
                 QString::fromStdString(oldDescription));
        QVERIFY(inLineWithTheQuery());

        // The three redos replay the description, the group and the flag in that order.
        model.undoStack().redo();
        model.undoStack().redo();
        model.undoStack().redo();
        QCOMPARE(stored(path, described).description, std::string("new leaf"));
        QVERIFY(stored(path, flagged[1]).flagged);
        QVERIFY(inLineWithTheQuery());

        // Unflagged among the flagged ones alone: they leave that list, and come back on undo.
        TLogbookFilter only;
        only.flagged = TFlaggedRows::only;
        // With only flagged rows listed, the rows flagged above are among them.
        model.setFilter(only);
        QVERIFY(fetchAll(model));
        const int flaggedRows = model.rowCount();
        // Unflagging row 0 takes it out of this list at once, and undo brings it back, both
        // without a new fetch.
        QVERIFY(model.unflag({model.entry(0).id}));
        QCOMPARE(model.rowCount(), flaggedRows - 1);
        model.undoStack().undo();
        QCOMPARE(model.rowCount(), flaggedRows);
        QVERIFY(inLineWithTheQuery());
    }

    // Sorted by what an edit changes: the edited rows move where the query puts them, also
    // beyond the rows read so far (a later page brings them) and back on undo.
    void editedRowsKeepTheOrder_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        // Each data row sorts by a column that the edit lambda below changes: the description, the
        // group or the flag.
        QTest::addRow("description") << int(LogbookModel::descriptionColumn) << false;
        QTest::addRow("description descending") << int(LogbookModel::descriptionColumn) << true;
        QTest::addRow("group") << int(LogbookModel::groupColumn) << false;
        QTest::addRow("flagged") << int(LogbookModel::flaggedColumn) << true;
    }
    void editedRowsKeepTheOrder() {
        QFETCH(int, column);
        QFETCH(bool, descending);
        LogbookModel model(path.toStdString(), nullptr, kPage);
        QAbstractItemModelTester tester(&model);
        TLogbookFilter filter;
        filter.flagged = TFlaggedRows::shown;
        model.setFilter(filter);
        model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QVERIFY(settled(model));
        // Two pages, 14 rows, so the ids picked below up to index 12 are all among the rows read.
        model.fetchMore({});
        QVERIFY(settled(model));
        auto inLineWithTheQuery = [&] {
            return shownIds(model) ==
                   queryIds(path, model.filter(), model.order(), model.rowCount());
        };
        auto edit = [&](const std::vector<int64_t>& ids, const char* text) {
            // For the flagged column a non-empty text flags with it as the reason and an empty
            // text unflags; the other columns store the text as it is, the empty text included.
            if (column == LogbookModel::flaggedColumn)
                return *text ? model.flag(ids, text) : model.unflag(ids);
            if (column == LogbookModel::groupColumn) return model.setGroup(ids, text);
            return model.setDescription(ids, text);
        };
        // The ids come from the order before any edit, so every round edits the same measurements
        // even after they have moved.
        const std::vector<int64_t> shown = shownIds(model);
        // "aaa" and "zzz" send the edited rows to either end of the sort, possibly beyond the rows
        // read so far; the empty text and an ordinary one move them back among them.
        for (const char* text : {"aaa", "zzz", "", "plot 1 leaf 9"}) {
            QVERIFY(edit({shown[3]}, text));
            QVERIFY2(inLineWithTheQuery(), text);
            // Several rows in one call make one command, and afterwards the rows must still be the
            // first rowCount rows of the query.
            QVERIFY(edit({shown[0], shown[5], shown[6], shown[12]}, text));
            QVERIFY2(inLineWithTheQuery(), text);
        }
        // Undoes all eight commands (four texts, two edits each), checking the order after every
        // one.
        while (model.undoStack().canUndo()) {
            model.undoStack().undo();
            QVERIFY(inLineWithTheQuery());
        }
        // With everything undone, all the rows are fetched and compared with the whole query in
        // the model's order.
        QVERIFY(fetchAll(model));
        QCOMPARE(shownIds(model), queryIds(path, filter, model.order()));
    }

    // A file that is no logbook, or a logbook of a newer program, is refused with a line that
    // says so and left as it was.
    void aFileThatIsNoLogbookIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // 4096 'x' bytes are no SQLite database; the empty bytes of the next row tell the test to
        // build a real logbook and mark it as newer.
        QTest::addRow("text") << QByteArray(4096, 'x') << "is no Verdimet logbook";
        QTest::addRow("newer") << QByteArray() << "written by a newer Verdimet";
    }
    void aFileThatIsNoLogbookIsRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString file = dir.filePath("refused.sqlite");
        // Empty bytes select the newer-logbook case; its bytes are read back after it is made, to
        // be compared later.
        if (bytes.isEmpty()) {
            {
                // The inner block closes the logbook before the file is read, so the saved bytes
                // are those of the finished file.
                TLogbook logbook(file.toStdString());
                // Sets the SQLite user_version to a large value, which the model must refuse as
                // the logbook of a newer program.
                logbook.database().exec("PRAGMA user_version = 9999");
            }
            QFile read(file);
            QVERIFY(read.open(QIODevice::ReadOnly));
            bytes = read.readAll();
        } else {
            QFile write(file);
            QVERIFY(write.open(QIODevice::WriteOnly));
            write.write(bytes);
        }
        QString message;
        // If the constructor throws nothing, message stays empty and the check below fails.
        try {
            LogbookModel model(file.toStdString());
        } catch (const ko::Exception& e) {
            message = QString::fromLocal8Bit(e.what());
        }
        QVERIFY2(message.contains(error), qPrintable(message));
        // Refusing the file must leave it byte for byte as it was.
        QFile read(file);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), bytes);
        // Removed so the next data row finds no file at that path when it makes its own.
        QFile::remove(file);
    }

  private:
    // One temporary directory for the test object, removed with its files when the object is
    // destroyed.
    QTemporaryDir dir;
    QString path;
};

VERDIMET_REGISTER_TEST(LogbookModelTest)
#include "logbook_model_test.moc"
