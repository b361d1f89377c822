// The main function of a Qt Test program of ours: the offscreen platform unless another is
// named, settings in a temporary $XDG_CONFIG_HOME, user data (the download archive) in a
// temporary $XDG_DATA_HOME and the log in a temporary $XDG_STATE_HOME, never the user's, and the
// program's organisation and name as QSettings("Ardel", "Verdimet") needs them.
#pragma once

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace gui_test {

// Test classes of one program register themselves (one static TestRegistration per file) and
// run one after the other.
inline std::vector<std::function<std::unique_ptr<QObject>()>>& registeredTests() {
    static std::vector<std::function<std::unique_ptr<QObject>()>> tests;
    return tests;
}

template <class T>
struct TestRegistration {
    TestRegistration() {
        registeredTests().push_back([] { return std::make_unique<T>(); });
    }
};

template <class Application>
int runTests(int argc, char** argv, void (*prepare)() = nullptr) {
    QTemporaryDir config, data, state;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());    // the download archive
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());  // the log
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VERDIMET_PLAIN_DIALOGS", "1");
    Application application(argc, argv);
    application.setOrganizationName("Ardel");
    application.setApplicationName("Verdimet");
    if (prepare) prepare();
    int failed = 0;
    for (auto& make : registeredTests()) {
        std::unique_ptr<QObject> tests = make();
        failed += QTest::qExec(tests.get(), argc, argv) != 0;
    }
    return failed;
}

}  // namespace gui_test

#define VERDIMET_REGISTER_TEST(TestClass) \
    static const gui_test::TestRegistration<TestClass> registration##TestClass;

// The main function of a program testing models and adapters: no widgets.
#define VERDIMET_QT_TEST_MAIN()                                 \
    int main(int argc, char** argv) {                           \
        return gui_test::runTests<QGuiApplication>(argc, argv); \
    }
