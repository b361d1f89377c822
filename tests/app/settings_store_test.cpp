// The Qt settings store: where each key lands, the options read back as they were stored, and
// calls from several threads at once.
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <thread>

#include "app/qt_settings_store.h"
#include "data/general_settings.h"
#include "gui_support/gui_test_main.h"

class SettingsStoreTest : public QObject {
    Q_OBJECT
  private slots:
    // Names under the Verdimet key become groups of their own, its General subkey becomes a
    // General/ group, and any other key keeps its full path with backslashes turned into slashes:
    // Software\Other, A and B give Software/Other/A/B.
    void keysBecomeGroups_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("main key") << "Software\\Ardel\\Verdimet"
                                  << "Config"
                                  << "Port"
                                  << "Config/Port";
        QTest::newRow("general key") << "Software\\Ardel\\Verdimet\\General"
                                     << "Data"
                                     << "Inverted"
                                     << "General/Data/Inverted";
        QTest::newRow("export section") << "Software\\Ardel\\Verdimet"
                                        << "Export10"
                                        << "What"
                                        << "Export10/What";
        QTest::newRow("other key") << "Software\\Other"
                                   << "A"
                                   << "B"
                                   << "Software/Other/A/B";
    }
    void keysBecomeGroups() {
        QFETCH(QString, key);
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(QtSettingsStore::settingsPath(key.toStdString(), section.toStdString(),
                                               name.toStdString()),
                 path);
    }

    // The file lies under $XDG_CONFIG_HOME, where tests keep their own settings.
    void valuesGoToTheConfigFolder() {
        QtSettingsStore store;
        store.writeString(ko::kSettingsKey, "Config", "DataPath", "/data/leaves/");
        // A plain QSettings for Ardel and Verdimet reads the value at Config/DataPath, which shows
        // the store writes the file such a QSettings uses.
        const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Ardel/Verdimet.conf";
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QSettings settings("Ardel", "Verdimet");
        QCOMPARE(settings.value("Config/DataPath").toString(), QString("/data/leaves/"));
        QCOMPARE(store.readString(ko::kSettingsKey, "Config", "DataPath", ""),
                 std::string("/data/leaves/"));
        // A name never written gives no value.
        QVERIFY(!store.value(ko::kSettingsKey, "Config", "Nothing"));
    }

    void optionsReadBackAsStored() {
        QtSettingsStore store;
        verdimet::TGeneralSettings written;
        written.memoryErase = true;
        written.addToOpened = false;
        written.gpsVisible = true;
        written.setTimeOut(7);
        written.write(store);
        verdimet::TGeneralSettings read;
        read.read(store);
        QCOMPARE(read.memoryErase, true);
        QCOMPARE(read.addToOpened, false);
        QCOMPARE(read.gpsVisible, true);
        // singleGraph was left as constructed and must read back false.
        QCOMPARE(read.singleGraph, false);
        QCOMPARE(read.timeOut(), 7);
    }

    // The port search writes "Port" and "Mode" from its thread while the window reads.
    void callsFromSeveralThreadsAtOnce() {
        // Four writer threads each own one name, Port0 to Port3, and write it 50 times while this
        // thread reads Port0; since each thread writes its own name in the order i = 0 to 49, each
        // name must end holding /dev/ttyUSB49.
        QtSettingsStore store;
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&store, t] {
                for (int i = 0; i < 50; ++i)
                    store.writeString(ko::kSettingsKey, "Config", "Port" + std::to_string(t),
                                      "/dev/ttyUSB" + std::to_string(i));
            });
        // These reads run while the writers do, so reading and writing overlap.
        for (int i = 0; i < 50; ++i)
            store.readString(ko::kSettingsKey, "Config", "Port0", "");
        for (auto& writer : writers)
            writer.join();
        for (int t = 0; t < 4; ++t)
            QCOMPARE(store.readString(ko::kSettingsKey, "Config", "Port" + std::to_string(t), ""),
                     std::string("/dev/ttyUSB49"));
    }
};

VERDIMET_REGISTER_TEST(SettingsStoreTest)
#include "settings_store_test.moc"
