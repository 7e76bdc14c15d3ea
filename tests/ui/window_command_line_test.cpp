// The program's command line as main hands it to Qt and to the real window:
// Qt takes its own options only before "--", and every name after it is a
// file, Qt's option names and a second "--" included. Its own main, as
// QApplication reads the command line once, when it is made.
#include <QListWidget>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <vector>

#include "window_test_support.h"

namespace {

// The command line the program is started with, after its name: a Qt
// option before "--", and after it names Qt would take for its own.
const std::vector<const char*> Given{"-style", "Fusion", "--", "-reverse", "-style", "--", "", "tail"};

} // namespace

class TWindowCommandLineTest : public QObject {
    Q_OBJECT

public:
    explicit TWindowCommandLineTest(const TCommandLine& CommandLine) : CommandLine(CommandLine) {}

private:
    const TCommandLine& CommandLine;

private slots:
    void OnlyTheArgumentsBeforeTheDashesAreQts() {
        // Qt took its style from before "--", and nothing after it.
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString startDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        window.AddFileArguments(CommandLine.Arguments());
        QDir::setCurrent(startDir);

        // Listed as a drop lists them, absolute (none is a segment, so none
        // is left out as a side file).
        QStringList entries;
        for (int i = 0; i < window.ListBox1->count(); ++i)
            entries << window.ListBox1->item(i)->text();
        QStringList expected;
        for (const char* name : {"--", "-reverse", "-style", "tail"})
            expected << dir.filePath(QString::fromUtf8(name));
        std::sort(entries.begin(), entries.end());
        QCOMPARE(entries, expected);
    }
};

int main(int argc, char* argv[]) {
    std::vector<char*> arguments{argv[0]};
    for (const char* argument : Given)
        arguments.push_back(const_cast<char*>(argument));
    arguments.push_back(nullptr);
    TCommandLine commandLine(static_cast<int>(arguments.size() - 1), arguments.data());
    QApplication application(commandLine.QtCount, arguments.data());
    TWindowCommandLineTest test(commandLine);
    // The test's own options, if any, stay the test framework's.
    return QTest::qExec(&test, argc, argv);
}

#include "window_command_line_test.moc"
