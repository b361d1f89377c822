// verdimet --report: the PDF written without a window has the pages and texts it should, read
// back with pdftotext, and a report that cannot be made ends with one line and status 1.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/document_commands.h"
#include "app/status_bar.h"
#include "data/document.h"
#include "data/records.h"
#include "foundation/storable.h"
#include "gui_support/documents.h"
#include "gui_support/program_fixture.h"

namespace {

// Each child process gets up to one minute.
constexpr int kWaitMs = 60000;

struct Run {
    // -1 means the process did not finish in time or did not exit normally.
    int status = -1;
    QString out, err;
};

// The program with no platform and no display named: a report must need neither.
Run runProgram(const QString& folder, const QStringList& arguments) {
    // Returns a default Run, with status -1, on a timeout; output is decoded in the local 8-bit
    // encoding.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These three variables are removed so the child sees no platform and no display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    // The child runs in the given folder, so relative file names in the arguments resolve there.
    process.setWorkingDirectory(folder);
    process.start(VERDIMET_PROGRAM, arguments);
    if (!process.waitForFinished(kWaitMs)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Returns standard output only, whatever the exit; a tool that cannot start yields an empty
// string, which makes the callers' checks fail.
QString runTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(kWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Qt's own warnings (no XDG_RUNTIME_DIR, say) are not the program's message.
QStringList programLines(const QString& err) {
    QStringList lines;
    // Only non-empty lines with the program's prefix are kept.
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("verdimet:")) lines << line;
    return lines;
}

}  // namespace

// All tests in this class share the one folder, created with the object, and the trial.dat that
// initTestCase writes into it.
class ReportTest : public QObject {
    Q_OBJECT
  private slots:
    // The sample image's measurements, described in turn as of a control and a drought group.
    void initTestCase() {
        QVERIFY(work.isValid());
        // The three PDF tools must be findable on the PATH.
        for (const char* tool : {"pdftotext", "pdfinfo", "pdfimages"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                     "poppler-utils is missing: run scripts/install-deps.sh");
        const std::string image = VERDIMET_SOURCE_DIR "/samples/sample.img";
        // The record is built from the sample image.
        verdimet::TVerdimetRecord14 record(verdimet::readImageFile(image));
        for (int i = 0; i < record.descriptionCount(); ++i)
            record.setDescription(i, (i % 2 ? "drought " : "control ") + std::to_string(i + 1));
        ko::saveTo(record, path("trial.dat").toStdString());
    }

    void theReportHasItsPagesAndTexts() {
        const Run run = runProgram(work.path(), {"--report", "trial.dat", "--control", "control",
                                                 "--params", "Fo,Fm,Fv/Fm", "-o", "report.pdf"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("written to report.pdf"), qPrintable(run.out));

        const QString info = runTool("pdfinfo", {path("report.pdf")});
        // The page size is 595 by 842 points, allowing a fractional width.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842")),
                 qPrintable(info));  // A4
        // The page count is read from pdfinfo's output; if the line is missing it becomes 0 and
        // the next check fails.
        const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
        QVERIFY(pages >= 5);  // title, statistics, box plots, radar, transients, measurements

        const QString text = runTool("pdftotext", {"-layout", path("report.pdf"), "-"});
        // Both the second page's footer and the last page's footer must carry the total page
        // count.
        for (const QString& expected :
             {QString("Verdimet experiment report"), QString("trial.dat"), QString("Instrument"),
              QString("Dates"), QString("2024-05-14"), QString("Measurements"),
              QString("Formula configuration"), QString("Control group"), QString("Statistics"),
              QString("Median"), QString("95 % CI"), QString("p (Holm)"), QString("Fv/Fm"),
              QString("One-way ANOVA"), QString("drought 8"), QString("Page 2 of %1").arg(pages),
              QString("Page %1 of %1").arg(pages)})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // The fingerprint of the formulas the results were computed with.
        QVERIFY(text.contains(QRegularExpression("Formula configuration\\s+[0-9a-f]{64}")));
        // Every measurement is listed, the groups counted on the title page.
        QVERIFY(text.contains(QRegularExpression("Measurements\\s+48\\b")));
        QVERIFY(text.contains(QRegularExpression("Groups\\s+control, drought\\b")));

        // The charts are drawn as lines and text, not pasted in as pictures.
        const QString images = runTool("pdfimages", {"-list", path("report.pdf")});
        QCOMPARE(images.split('\n', Qt::SkipEmptyParts).size(), 2);  // the two heading lines
    }

    // Each row gives the arguments and the text that the single error line must name.
    void aReportThatCannotBeMadeSaysWhyInOneLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("no source")
            << QStringList{"--report", "missing.dat", "-o", "a.pdf"} << "missing.dat";
        QTest::newRow("no folder to write to")
            << QStringList{"--report", "trial.dat", "-o", "no-such-folder/a.pdf"}
            << "no-such-folder/a.pdf";
        // With no output given, the line must point to the -o FILE option.
        QTest::newRow("no output named") << QStringList{"--report", "trial.dat"} << "-o FILE";
        QTest::newRow("a broken rule")
            << QStringList{"--report", "trial.dat", "--group-by", "regex:(", "-o", "a.pdf"}
            << "--group-by";
        QTest::newRow("a control that is no group")
            << QStringList{"--report", "trial.dat", "--control", "wet", "-o", "a.pdf"} << "wet";
        QTest::newRow("an unknown parameter")
            << QStringList{"--report", "trial.dat", "--params", "Fq", "-o", "a.pdf"} << "Fq";
    }
    void aReportThatCannotBeMadeSaysWhyInOneLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const Run run = runProgram(work.path(), arguments);
        // Every failure ends with exit status 1.
        QCOMPARE(run.status, 1);
        const QStringList lines = programLines(run.err);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().contains(named), qPrintable(lines.front()));
        // Every row asks for a.pdf, so its absence shows that no partial report was left behind.
        QVERIFY(!QFileInfo::exists(path("a.pdf")));
    }

  private:
    QString path(const QString& name) const { return work.filePath(name); }

    QTemporaryDir work;
};

// The report of the document in front, as the main window's File > Report… writes it.
class DocumentReportTest : public QObject {
    Q_OBJECT
  private slots:
    // Before each test the sample record is opened as an untitled document.
    void init() {
        gui_test::startProgram(program, window, dialogs);
        window->takeRecord(gui_test::sampleRecord().get(), "");
    }
    void cleanup() { gui_test::endProgram(program); }

    void theReportGoesWhereTheUserSaysAndTheStatusBarSaysSo() {
        const QString pdf = work.filePath("sample.pdf");
        dialogs->answers = {pdf};
        // writeReport asks for the path through the queued dialogs.
        window->documentCommands()->writeReport();
        QCOMPARE(dialogs->asked.back().defaultSuffix, QString("pdf"));
        // Success shows no message box; on failure, the messages are printed.
        QVERIFY2(gui_test::shownTexts().isEmpty(), qPrintable(gui_test::shownTexts().join('\n')));
        // Success is reported in the status bar note instead.
        QCOMPARE(window->findChild<MainStatusBar*>()->note(), "Report written to " + pdf);
        const QString text = runTool("pdftotext", {pdf, "-"});
        QVERIFY(text.contains(QRegularExpression("Measurements\\s+48\\b")));
        QVERIFY(text.contains("Page 1 of "));
    }

    void aReportThatCannotBeWrittenSaysWhereAndNothingIsLeft() {
        // The folder does not exist, so writing must fail.
        const QString pdf = work.filePath("no-such-folder/sample.pdf");
        dialogs->answers = {pdf};
        window->documentCommands()->writeReport();
        // Exactly one message, and it starts with the path it could not write.
        QCOMPARE(gui_test::shownTexts().size(), 1);
        QVERIFY(gui_test::shownTexts().front().startsWith("Cannot write the report " + pdf));
        QVERIFY(!QFileInfo::exists(pdf));
    }

    void aCancelledDialogWritesNothing() {
        const QStringList before = QDir(work.path()).entryList(QDir::Files);
        // No answer is queued, so the dialog is cancelled and the folder's file list must stay the
        // same.
        window->documentCommands()->writeReport();
        QVERIFY(gui_test::shownTexts().isEmpty());
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), before);
    }

  private:
    QTemporaryDir work;
    std::unique_ptr<Program> program;
    TfmMain* window = nullptr;
    gui_test::QueuedFileDialogs* dialogs = nullptr;
};

// Each test class is registered through a static object.
static gui_test::TestRegistration<ReportTest> registration;
static gui_test::TestRegistration<DocumentReportTest> documentRegistration;

#include "report_test.moc"
