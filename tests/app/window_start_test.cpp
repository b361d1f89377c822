// The main window as the user first meets it: the panel that says how to begin, the menus'
// keys and mnemonics, the about box, and the window's place kept from one run to the next.
#include <QAction>
#include <QApplication>
#include <QCommandLinkButton>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "app/about_box.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/start_panel.h"
#include "device/device_manager.h"
#include "foundation/settings.h"
#include "gui_support/documents.h"
#include "gui_support/program_fixture.h"
#include "gui_support/widget_test_support.h"

// Qt Test runs init before each private slot and cleanup after it, so every test below starts a
// fresh program with no document open.
class WindowStartTest : public QObject {
    Q_OBJECT
  private slots:
    // startProgram fills program, window and dialogs; later lines use window and dialogs only
    // after this call has set them.
    void init() { gui_test::startProgram(program, window, dialogs); }
    void cleanup() { gui_test::endProgram(program); }

    // Checks each command's key against the table, then shows that a real key press in the window
    // reaches its action.
    void theUsualKeysRunTheirCommands() {
        const std::pair<const char*, const char*> keys[] = {
            {"meLoad", "Ctrl+O"},     {"meSave", "Ctrl+S"},   {"meClose", "Ctrl+W"},
            {"meExit", "Ctrl+Q"},     {"meExport", "Ctrl+E"}, {"meAbout", "F1"},
            {"meDeviceId", "Ctrl+I"}, {"meLogbook", "Ctrl+L"}};
        for (auto [item, key] : keys)
            QCOMPARE(window->action(item)->shortcut(), QKeySequence(key));
        // A key pressed in the window reaches the command: Ctrl+O runs Load's dialog.
        window->activateWindow();
        // The window must be active first, because a window-level shortcut only fires while its
        // window is active, and Ctrl+O would otherwise be lost.
        QVERIFY(QTest::qWaitForWindowActive(window));
        // One queued empty answer serves the single dialog Ctrl+O should open.
        dialogs->answers = {""};
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        // Exactly one dialog asked means the key ran Load once, not zero or two times.
        QCOMPARE(dialogs->asked.size(), size_t(1));
        QCOMPARE(dialogs->asked.back().title, QString("Load"));
    }

    // Each item has a letter to choose it by, no two alike in one menu, and reads without it
    // as it always did.
    void everyMenuItemHasAMnemonicAndItsCaption() {
        // Collects every item caption without its mnemonic, for the list checked after the loop.
        QStringList captions;
        for (QAction* top : window->menuBar()->actions()) {
            // A top-level title only needs an ampersand; its letter is not checked against the
            // others.
            QVERIFY2(top->text().contains('&'), qPrintable(top->text()));
            // Letters are reset for each menu, so the same letter may appear again in another
            // menu.
            QSet<QChar> letters;
            for (QAction* item : top->menu()->actions()) {
                // Separators carry no caption, so they are skipped.
                if (item->isSeparator()) continue;
                // Matches an ampersand that is neither preceded nor followed by another one, so a
                // doubled "&&" (a literal ampersand) is never taken for the mnemonic: in "Close
                // &All" it captures "A".
                const QRegularExpressionMatch mnemonic =
                    QRegularExpression("(?<!&)&([^&])").match(item->text());
                QVERIFY2(mnemonic.hasMatch(), qPrintable(item->text()));
                // Lowercased so that "&Save" and "&settings" count as the same letter.
                const QChar letter = mnemonic.captured(1).at(0).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(item->text()));
                letters.insert(letter);
                captions << withoutMnemonic(item->text());
            }
        }
        // The captions are compared without mnemonics, so moving an item's letter does not break
        // this list.
        for (const char* caption :
             {"Load", "Save", "Export", "Close", "Close All", "Exit", "Download", "Erase Memory",
              "Online Control", "Attach GPS File", "Device ID", "Update Firmware From File",
              "Settings", "About", "Open Recent", "Export Table…"})
            QVERIFY2(captions.contains(caption), caption);
        // Traced: "&&" becomes a single "&" and the lone "&" before "x" is dropped.
        QCOMPARE(withoutMnemonic("Fo && Fm &x"), QString("Fo & Fm x"));
        // The tooltip is the plain caption, with no ampersand in it.
        QCOMPARE(window->action("meExit")->toolTip(), QString("Exit"));
    }

    // With no document the window says how to begin, and each way is a button that does it.
    void theStartPanelsButtonsRunTheirCommands() {
        StartPanel* panel = window->startPanel();
        // Visible because init leaves no document open.
        QVERIFY(panel->isVisible());
        auto* load = panel->findChild<QCommandLinkButton*>("btStartLoad");
        auto* deviceId = panel->findChild<QCommandLinkButton*>("btStartDeviceId");
        auto* demo = panel->findChild<QCommandLinkButton*>("btStartDemo");
        QVERIFY(load && deviceId && demo);
        // Every start button needs an accessible name for screen readers.
        for (QWidget* button : {(QWidget*)load, (QWidget*)deviceId, (QWidget*)demo})
            QVERIFY(!button->accessibleName().isEmpty());
        QVERIFY(deviceId->description().contains("Ctrl+I"));

        dialogs->answers = {""};
        load->click();
        QCOMPARE(dialogs->asked.size(), size_t(1));
        QCOMPARE(dialogs->asked.back().title, QString("Load"));

        // Device ID searches; finding nothing, it says so and names the port it tried.
        QTemporaryDir dir;
        // A port path inside a temporary folder that does not exist there, so opening it fails
        // with ENOENT, the error the expected message is built from.
        const QString port = dir.filePath("ttyNOTHERE");
        // The port is written to the settings, so the search tries this path.
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", port.toStdString());
        // The port lister returns no ports, so the configured path is the only one the message can
        // name.
        program->device().channel().setPortLister([] { return std::vector<std::string>{}; });
        // The spy shows that the button goes through the menu's Device ID action.
        QSignalSpy searched(window->action("meDeviceId"), &QAction::triggered);
        deviceId->click();
        QCOMPARE(searched.size(), 1);
        // The search runs in the background; the test waits up to 60 s for it to end, then for its
        // single message.
        QTRY_VERIFY_WITH_TIMEOUT(!program->device().searchRunning(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 1, 60000);
        // strerror supplies the system's own wording for ENOENT, so the expected text matches on
        // any machine.
        QCOMPARE(gui_test::shownTexts()[0],
                 "No instrument answered on " + port + ".\ncannot open " + port + ": " +
                     QString::fromLocal8Bit(std::strerror(ENOENT)) +
                     "\nConnect the instrument, switch it on and press Device ID again.");
        // Status panel 2 shows the device state after the failed search.
        QCOMPARE(window->statusPanel(2)->text(),
                 QString("No instrument found; press Device ID to search again"));

        bool demoStarted = false;
        // The demo starter is replaced by a flag, so clicking starts no real demo.
        window->setDemoStarter([&] { demoStarted = true; });
        QVERIFY(demo->isEnabled());
        demo->click();
        QVERIFY(demoStarted);
        // Only after the window is told that the demo has started does the button become disabled.
        window->demoStarted();
        QVERIFY(!demo->isEnabled());

        // Taking a record hides the panel; closing that only document brings the panel back.
        window->takeRecord(gui_test::legacyRecord({0.5f}).get(), "");
        QVERIFY(!panel->isVisible());
        window->action("meClose")->trigger();
        QVERIFY(panel->isVisible());
    }

    void theAboutBoxSaysWhatAndWhere() {
        // The timer fires inside the modal loop that F1 opens, because the key click does not
        // return until the box is closed.
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QCOMPARE(box->objectName(), QString("TfmAbout"));
            QVERIFY(!box->findChild<QLabel*>("lbIcon")->pixmap().isNull());
            QVERIFY(!box->windowIcon().isNull());
            QVERIFY(box->findChild<QLabel*>("lbCopyright")->text().startsWith("Copyright"));
            QVERIFY(box->findChild<QLabel*>("lbLicence")->text().startsWith("Licence"));
            const QString log = box->findChild<QLabel*>("lbLogFile")->text();
            QVERIFY2(log.endsWith(".log"), qPrintable(log));
            const QString settings = box->findChild<QLabel*>("lbSettingsFile")->text();
            // The settings file named in the box lies under the folder given by XDG_CONFIG_HOME.
            QVERIFY2(settings.contains(qEnvironmentVariable("XDG_CONFIG_HOME")) &&
                         settings.endsWith("Verdimet.conf"),
                     qPrintable(settings));
            // Lower bounds on the box's size.
            QVERIFY(box->width() >= 458 && box->height() >= 244);
            QTest::keyClick(box, Qt::Key_Escape);  // Escape closes it
        });
        QTest::keyClick(window, Qt::Key_F1);
        // No modal widget is left, which shows that Escape closed the box.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!window->windowIcon().isNull());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    // Size and place as the user left them when the window closed.
    void theWindowsPlaceIsKept() {
        // The test compares against the size the window actually took, since the window system may
        // adjust the requested 900×640.
        window->resize(900, 640);
        const QSize size = window->size();
        // Closing the window is what stores its geometry; the reset then destroys the program
        // before a new one reads it back.
        QVERIFY(window->close());
        program.reset();
        gui_test::startProgram(program, window, dialogs);
        QCOMPARE(window->size(), size);
    }

  private:
    // The fixture owns the program; window and dialogs point into it and are set again by each
    // startProgram call.
    std::unique_ptr<Program> program;
    TfmMain* window = nullptr;
    gui_test::QueuedFileDialogs* dialogs = nullptr;
};

// Registers the test with the runner; the moc include supplies the Q_OBJECT code for this file's
// class.
VERDIMET_REGISTER_TEST(WindowStartTest)
#include "window_start_test.moc"
