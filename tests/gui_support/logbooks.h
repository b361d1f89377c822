// Logbooks for the desktop program's tests: the sample memory image (every kind of value, 48
// measurements over three days, some at the same second) added by verdimet-cli as the downloads
// of several instruments, then given descriptions, groups and flags through the logbook itself.
// Each is made once per test program and copied for every test that edits it.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "logbook/logbook.h"
#include "logbook/logbook_record.h"

namespace gui_test {

struct CliRun {
    int status = -1;
    QByteArray out, err;
};

// The built verdimet-cli with the arguments; its data and log in the test's XDG folders.
inline CliRun runCli(const QStringList& args) {
    QProcess cli;
    cli.start(VERDIMET_CLI, args);
    CliRun run;
    if (!cli.waitForFinished(120000)) return run;
    run.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = cli.readAllStandardOutput();
    run.err = cli.readAllStandardError();
    return run;
}

inline const char* const kSampleDescriptions[] = {
    "plot 1 leaf 1", "plot 1 leaf 2", "plot 2 leaf 1", "Plot 2 LEAF 2", "", "reference"};
inline const char* const kSampleGroups[] = {"", "control", "drought", "control", "shade"};

// The sample image added as the download of `instruments` instruments (Verdimet-1, -2 ...):
// 48 measurements each. Descriptions and groups go round their lists by id, and every seventh
// measurement is flagged ("leaf moved"). "" when verdimet-cli failed.
inline QString makeSampleLogbook(const QString& path, int instruments) {
    for (int i = 1; i <= instruments; ++i) {
        const CliRun added =
            runCli({"logbook", "--logbook", path, "add", VERDIMET_SOURCE_DIR "/samples/sample.img",
                    "--image", "--instrument", QString("Verdimet-%1").arg(i)});
        if (added.status != 0) return {};
    }
    verdimet::TLogbook logbook(path.toStdString(), false);
    verdimet::TLogbookFilter all;
    all.flagged = verdimet::TFlaggedRows::shown;
    for (int64_t id : logbook.ids(all)) {
        logbook.setDescription({id}, kSampleDescriptions[id % std::size(kSampleDescriptions)]);
        logbook.setGroup({id}, kSampleGroups[id % std::size(kSampleGroups)]);
        if (id % 7 == 0) logbook.flag({id}, "leaf moved");
    }
    return path;
}

// A fresh copy, in folder, of the sample logbook of that many instruments.
inline QString sampleLogbook(const QString& folder, int instruments = 2) {
    static QTemporaryDir made;
    static std::map<int, QString> originals;
    QString& original = originals[instruments];
    if (original.isEmpty())
        original = makeSampleLogbook(made.filePath(QString("sample-%1.sqlite").arg(instruments)),
                                     instruments);
    if (original.isEmpty()) return {};
    const QString copy = QDir(folder).filePath(QString("logbook-%1.sqlite").arg(instruments));
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(copy + suffix);
    // The logbook's connection is closed: everything is in the file itself.
    return QFile::copy(original, copy) ? copy : QString();
}

}  // namespace gui_test
