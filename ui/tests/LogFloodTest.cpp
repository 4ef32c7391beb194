#include "FormFixture.h"
#include "ui/LogBudget.h"
#include "ui/TForm1.h"

#include <QPlainTextEdit>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#else
#include <fstream>
#include <unistd.h>
#endif
#include <string>

namespace {

// Resident memory of this process in bytes.
long long residentBytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long long>(counters.WorkingSetSize);
#else
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
#endif
}

} // namespace

class LogFloodTest : public QObject {
    Q_OBJECT
private slots:
    void aFewErrorsReadExactly();
    void aFloodOfErrorsStaysSmall();
};

void LogFloodTest::aFewErrorsReadExactly() {
    FormFixture fixture(64 * 512);
    TForm1& form = *fixture.form;
    form.clearLog();
    form.addLogLine("Testing \"/media/E/a.XXX\"");
    for (int block = 0; block < 3; ++block) {
        form.addErrorLine("Error in block " + std::to_string(block));
    }
    form.addLogLine("1,536 bytes tested");
    QCOMPARE(fixture.log(),
             QStringList({"Testing \"/media/E/a.XXX\"", "Error in block 0", "Error in block 1",
                          "Error in block 2", "1,536 bytes tested"}));
}

// Ten million lines as a pulled stick once gave: the window shows its share, says so once per
// file and once for the run, and keeps every other line of the log.
void LogFloodTest::aFloodOfErrorsStaysSmall() {
    FormFixture fixture(64 * 512);
    TForm1& form = *fixture.form;
    form.show();
    form.clearLog();
    const long long before = residentBytes();
    std::string line;
    for (int file = 0; file < 10; ++file) {
        form.addLogLine("Testing \"/media/E/" + std::to_string(file) + ".XXX\"");
        for (int block = 0; block < 1000000; ++block) {
            line = "IO Error at Block ";
            line += std::to_string(block);
            line += ": 21";
            form.addErrorLine(line);
        }
        form.addLogLine("512,000,000 bytes tested");
    }
    form.addLogLine("Finished Testing");
    QCoreApplication::processEvents();

    const QStringList log = fixture.log();
    // The fifth file reaches the run's share at its own limit: the run's notice stands for both.
    QCOMPARE(log.count(QString::fromUtf8(LogBudget::FileNotice.data())), 4);
    QCOMPARE(log.count(QString::fromUtf8(LogBudget::RunNotice.data())), 1);
    QCOMPARE(log.count("512,000,000 bytes tested"), 10);
    QCOMPARE(log.last(), "Finished Testing");
    QCOMPARE(log.size(), LogBudget::PerRun + 4 + 1 + 10 + 10 + 1);
    const long long grown = residentBytes() - before;
    QVERIFY2(grown < 150LL * 1024 * 1024, qPrintable(QString::number(grown)));
    qInfo("log memory: %lld MB over %lld MB before", grown >> 20, before >> 20);
}

QTEST_MAIN(LogFloodTest)
#include "LogFloodTest.moc"
