#include "tests/support/FreshEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

// Leaks are checked when a test program ends. What Qt and the system libraries keep until exit
// on purpose is listed, each with its reason, in tests/support/LeakSuppressions.txt.
extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __lsan_default_options() { return "suppressions=" LOCKMERE_LEAK_SUPPRESSIONS; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new lockmere::test::FreshEnvironment);
    const int failed = RUN_ALL_TESTS();
    // Tasks woken by the end of the last test (an awaited widget destroyed with it resumes its
    // waiter from the event loop) run to their end before the leak check, as they would in the
    // program; left queued, their frames would be reported.
    lockmere::test::drainEvents();
    // CTest runs a whole suite in one process: a run whose every test skipped says so with 77.
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (failed == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0)
        return 77;
    return failed;
}
