// What the main window decides without widgets: which commands are enabled, and where Attach
// GPS File looks for a logger's file.
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fstream>

#include "app/drive_roots.h"
#include "app/menu_rules.h"
#include "app/status_rules.h"
#include "device/device_manager.h"
#include "gui_support/gui_test_main.h"

using namespace verdimet;

namespace {

// The enabled commands as a word, in menu order, for one readable comparison.
QString enabledCommands(const TMenuEnables& e) {
    // Gathers the names of the set flags and joins them with single spaces, so a whole row is
    // checked by one comparison; for example load, exit and about set gives "Load Exit About".
    QStringList on;
    // The order of this array fixes the order of the words, and it must match the expected strings
    // in the data rows; a flag left out here would never appear in any comparison.
    const std::pair<const char*, bool> items[] = {
        {"Load", e.load},         {"Save", e.save},         {"Export", e.exportData},
        {"Close", e.close},       {"CloseAll", e.closeAll}, {"Exit", e.exit},
        {"Download", e.download}, {"Erase", e.eraseMemory}, {"Online", e.onlineControl},
        {"GPS", e.attachGps},     {"DeviceID", e.deviceId}, {"Firmware", e.updateFirmware},
        {"Settings", e.settings}, {"About", e.about}};
    for (auto [name, enabled] : items)
        if (enabled) on << name;
    return on.join(' ');
}

// Creates or truncates the file with one byte, so it exists and is not empty; the temporary stream
// closes at the end of the statement, before the next line searches for it.
void touch(const QString& path) {
    std::ofstream(path.toStdString()) << "x";
}

}  // namespace

class AppRulesTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives a device state, boot mode, one flag standing for all four instrument
    // capabilities, an open page count, and the expected enabled commands.
    void menusFollowTheStateAndTheDocuments_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("boot");
        QTest::addColumn<bool>("capable");  // every capability
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("enabled");
        // With no capability and no page, only the commands that need neither an instrument nor a
        // document remain.
        QTest::newRow("start-up") << int(asReady) << false << false << 0
                                  << "Load Exit DeviceID Settings About";
        // A document without capabilities adds the document commands and GPS, but none of the
        // instrument commands.
        QTest::newRow("a document")
            << int(asReady) << false << false << 1
            << "Load Save Export Close CloseAll Exit GPS DeviceID Settings About";
        // Searching and downloading leave only Exit and About, even with capabilities and an open
        // document.
        QTest::newRow("searching") << int(asSearching) << false << true << 1 << "Exit About";
        QTest::newRow("downloading") << int(asDownloading) << false << true << 1 << "Exit About";
        // Capabilities without a page add Download, Erase, Online and Firmware, but not the
        // document commands.
        QTest::newRow("instrument ready")
            << int(asReady) << false << true << 0
            << "Load Exit Download Erase Online DeviceID Firmware Settings About";
        // In boot mode only Firmware stays among the instrument commands, although every
        // capability is set.
        QTest::newRow("boot mode")
            << int(asReady) << true << true << 0 << "Load Exit DeviceID Firmware Settings About";
        QTest::newRow("busy") << int(asBusy) << false << true << 0 << "Exit About";
        QTest::newRow("programming") << int(asProgramming) << true << true << 1 << "Exit About";
        QTest::newRow("OJIP pause") << int(asOnlinePause) << false << true << 1 << "Exit About";
        // Boot mode with two pages adds the document commands and GPS, and still keeps Firmware.
        QTest::newRow("boot mode with a document")
            << int(asReady) << true << true << 2
            << "Load Save Export Close CloseAll Exit GPS DeviceID Firmware Settings About";
        // The inputs equal the start-up row, so the expected commands must be the same.
        QTest::newRow("empty memory")
            << int(asReady) << false << false << 0 << "Load Exit DeviceID Settings About";
    }
    void menusFollowTheStateAndTheDocuments() {
        QFETCH(int, state);
        QFETCH(bool, boot);
        QFETCH(bool, capable);
        QFETCH(int, pages);
        QFETCH(QString, enabled);
        TMenuState s;
        s.deviceState = state;
        s.boot = boot;
        // One column drives all four capabilities, so no row can mix them.
        s.canDownload = s.canFirmware = s.canErase = s.canOnline = capable;
        s.pages = pages;
        // The document flag is derived from the page count, so the two never disagree in these
        // rows.
        s.document = pages > 0;
        QCOMPARE(enabledCommands(menuEnables(s)), enabled);
        // An erase on the worker leaves the state Ready: still nothing but Exit and About.
        s.operationRunning = true;
        // The running operation overrides every row, including those whose state already allows
        // only Exit and About.
        QCOMPARE(enabledCommands(menuEnables(s)), QString("Exit About"));
    }

    // Each state's panels, cursor and gauge, as the user sees them.
    void statusBarFollowsTheState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");  // "" without an instrument
        QTest::addColumn<bool>("boot");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("panels");  // device | version | state
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("gauge");
        // Without a name the device panel says Not Connected, the other two panels stay empty and
        // the gauge is hidden.
        QTest::newRow("start-up") << int(asReady) << "" << false << ""
                                  << "Device: Not Connected||"
                                  << "normal"
                                  << "hidden";
        // Searching names the port set below in the state panel, shows the busy cursor and leaves
        // the gauge alone.
        QTest::newRow("searching") << int(asSearching) << "" << false << ""
                                   << "Device: Not Connected||Searching on /dev/ttyUSB3"
                                   << "busy"
                                   << "unchanged";
        // Ready with a name shows the memory use built from the 600 and 524288 set below.
        QTest::newRow("ready") << int(asReady) << "Verdimet-7" << false << ""
                               << "Device: Verdimet-7|Version: 1.4.1.4|600 of 524288 Bytes used"
                               << "normal"
                               << "hidden";
        // Boot mode replaces the memory line with "Boot Mode".
        QTest::newRow("boot mode") << int(asReady) << "Verdimet-Boot" << true << ""
                                   << "Device: Verdimet-Boot|Version: 1.4.1.4|Boot Mode"
                                   << "normal"
                                   << "hidden";
        QTest::newRow("downloading") << int(asDownloading) << "Verdimet-7" << false << ""
                                     << "Device: Verdimet-7|Version: 1.4.1.4|Download data"
                                     << "busy"
                                     << "shown";
        QTest::newRow("programming") << int(asProgramming) << "Verdimet-7" << false << ""
                                     << "Device: Verdimet-7|Version: 1.4.1.4|Uploading program"
                                     << "busy"
                                     << "shown";
        // Busy leaves both the cursor and the gauge as they were.
        QTest::newRow("busy") << int(asBusy) << "Verdimet-7" << false << ""
                              << "Device: Verdimet-7|Version: 1.4.1.4|Busy"
                              << "unchanged"
                              << "unchanged";
        // The online pause leaves the state panel empty.
        QTest::newRow("OJIP pause") << int(asOnlinePause) << "Verdimet-7" << false << ""
                                    << "Device: Verdimet-7|Version: 1.4.1.4|"
                                    << "unchanged"
                                    << "unchanged";
        // An operation's name replaces the memory line while the state stays Ready, and it brings
        // the busy cursor with a hidden gauge.
        QTest::newRow("erasing") << int(asReady) << "Verdimet-7" << false << "Erase Memory"
                                 << "Device: Verdimet-7|Version: 1.4.1.4|Erase Memory"
                                 << "busy"
                                 << "hidden";
    }
    // Version, port and memory figures are the same for every row; only the row's own columns
    // vary.
    void statusBarFollowsTheState() {
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(bool, boot);
        QFETCH(QString, operation);
        QFETCH(QString, panels);
        QFETCH(QString, cursor);
        QFETCH(QString, gauge);
        TStatusState s;
        s.deviceState = state;
        s.name = name.toStdString();
        s.version = "1.4.1.4";
        s.port = "/dev/ttyUSB3";
        s.boot = boot;
        s.operation = operation.toStdString();
        s.memoryUsed = 600;
        s.memorySize = 524288;
        const TStatusView v = statusView(s);
        // The three panels are joined with '|' to match the form of the data column.
        QCOMPARE(QString::fromStdString(v.device + "|" + v.version + "|" + v.state), panels);
        // These arrays are indexed by the enum's integer value, so their order must follow the
        // enumerators; a cursor value of 2 reads "busy".
        const char* cursors[] = {"unchanged", "normal", "busy"};
        const char* gauges[] = {"unchanged", "hidden", "shown"};
        QCOMPARE(QString(cursors[int(v.cursor)]), cursor);
        QCOMPARE(QString(gauges[int(v.gauge)]), gauge);
    }

    // "Inverted" changes every transient read meanwhile: the status bar says so whatever the
    // instrument does, and says nothing while it is off.
    void theInvertedOptionIsShownWhileOn() {
        // Ready, Searching and Downloading stand for states with and without an instrument at
        // work.
        for (int state : {int(asReady), int(asSearching), int(asDownloading)}) {
            TStatusState s;
            s.deviceState = state;
            // A fresh state has the option off, so the data panel is empty.
            QCOMPARE(statusView(s).data, std::string());
            s.inverted = true;
            QCOMPARE(statusView(s).data, std::string("Data: Inverted"));
        }
    }

    // A download stops between blocks and keeps what came; a half-written firmware would not
    // start, so an update offers no Cancel.
    void onlyADownloadCanBeCancelled() {
        // Only Downloading may be cancelled; programming, ready and searching may not.
        const std::pair<int, bool> states[] = {
            {asDownloading, true}, {asProgramming, false}, {asReady, false}, {asSearching, false}};
        for (auto [state, cancellable] : states) {
            TStatusState s;
            s.deviceState = state;
            QCOMPARE(statusView(s).cancellable, cancellable);
        }
    }

    // A port this user may not open names the group that may; other failures say nothing
    // in the status bar (the search simply found no instrument).
    void aPortWithoutPermissionNamesItsGroup() {
        // Each error holds a port, an errno value and a group; a missing port with no group gives
        // no hint.
        const TPortError missing{"/dev/ttyUSB0", ENOENT, ""};
        const TPortError denied{"/dev/ttyACM0", EACCES, "dialout"};
        QCOMPARE(permissionHint({missing}), std::string());
        // The denied port comes after the missing one, showing that an earlier non-permission
        // error does not hide the hint.
        const std::string hint = permissionHint({missing, denied});
        QVERIFY2(hint.find("/dev/ttyACM0") != std::string::npos, hint.c_str());
        QVERIFY2(hint.find("dialout") != std::string::npos, hint.c_str());
        TStatusState s;
        s.portHint = hint;
        // With no instrument named, the hint fills the state panel; once a name is set, something
        // else does.
        QCOMPARE(statusView(s).state, hint);
        s.name = "Verdimet-7";
        QVERIFY(statusView(s).state != hint);
    }

    // A search that ended with nothing says so until the next one; the permission line, when
    // there is one, says more and comes first.
    void aFailedSearchSaysSo() {
        TStatusState s;
        // A default state, with no search yet, has an empty state panel.
        QCOMPARE(statusView(s).state, std::string());  // before any search
        s.searchFailed = true;
        QCOMPARE(statusView(s).state,
                 std::string("No instrument found; press Device ID to search again"));
        // The permission hint takes the place of the failed-search sentence.
        s.portHint = "cannot open /dev/ttyACM0: Permission denied";
        QCOMPARE(statusView(s).state, s.portHint);
        // A running search wins over both, naming the port it tries.
        s.deviceState = asSearching;
        s.port = "/dev/ttyUSB0";
        QCOMPARE(statusView(s).state, std::string("Searching on /dev/ttyUSB0"));
    }

    // Only filesystems on local block devices: a network mount is never touched.
    void localBlockDeviceMountsInMountOrder() {
        // Pseudo filesystems and the nfs4, cifs and sshfs mounts must be dropped, the octal escape
        // \040 must become a space, the repeated root line must appear once, and the blank and
        // garbage lines must be skipped.
        const std::string table =
            "sysfs /sys sysfs rw 0 0\n"
            "proc /proc proc rw 0 0\n"
            "/dev/sda1 / ext4 rw 0 0\n"
            "server:/export /mnt/nfs nfs4 rw 0 0\n"
            "//server/share /mnt/smb cifs rw 0 0\n"
            "user@host: /mnt/ssh fuse.sshfs rw 0 0\n"
            "tmpfs /run tmpfs rw 0 0\n"
            "/dev/sdb1 /media/GPS\\040LOGGER vfat rw 0 0\n"
            "/dev/sda1 / ext4 rw 0 0\n"
            "\n"
            "garbage\n";
        // Each root ends with '/', in the order the table first lists it.
        QCOMPARE(localDriveRoots(table), (std::vector<std::string>{"/", "/media/GPS LOGGER/"}));
    }

    // The first root that holds a logger file wins; in it gpslog.dat comes before *.EVR.
    void theFirstRootWithALoggerFileWins() {
        // Each temporary folder is removed when the test ends.
        QTemporaryDir c, d, empty;
        touch(d.filePath("gpslog.dat"));
        touch(c.filePath("track.EVR"));
        touch(c.filePath("b.evr"));
        // The roots are tried in this order: the empty folder, then c, then d; d holds gpslog.dat,
        // but c comes first and wins.
        const std::vector<std::string> roots = {empty.path().toStdString() + "/",
                                                c.path().toStdString() + "/",
                                                d.path().toStdString() + "/"};
        // In c, the lower-case b.evr is chosen over track.EVR, so the extension matches without
        // regard to case.
        QCOMPARE(QString::fromStdString(findGpsLogFile(roots)), c.filePath("b.evr"));
        // Once GPSLOG.DAT exists in c it is chosen over the .EVR files, and its upper-case name
        // still matches.
        touch(c.filePath("GPSLOG.DAT"));
        QCOMPARE(QString::fromStdString(findGpsLogFile(roots)), c.filePath("GPSLOG.DAT"));
        // Without a logger file in any root, including a folder that does not exist, the result is
        // an empty string.
        QCOMPARE(findGpsLogFile({empty.path().toStdString() + "/", "/no/such/folder/"}),
                 std::string());
    }
};

// Registers this class with the shared test main so that its slots run.
VERDIMET_REGISTER_TEST(AppRulesTest)
#include "app_rules_test.moc"
