// Start-up of the program's window against a bare Qt Widgets window of the
// same size, both built the same way into this one executable, and against
// that window showing one Chinese label: a bare window draws no text, so it
// never starts the font system, which any window with text pays for. Each round
// starts one child process of each kind, in alternating order, and times it
// from launch until its window has painted once (the child then ends
// without tearing down); the peak resident memory of each child comes from
// the kernel. Prints the medians and their ratio. It asserts nothing about
// time.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "UnitMain.h"
#include "desktop_bus.h"
#include "qt_translation.h"

namespace {

constexpr int Rounds = 21;

// Ends the process once its window has painted, leaving out the teardown.
class TEndOnPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
        return false;
    }
};

enum class TKind { Program, Bare, BareWithText };
constexpr TKind Kinds[] = {TKind::Program, TKind::Bare, TKind::BareWithText};
const char* const KindArguments[] = {"--program", "--bare", "--bare-text"};

// The child: the program's own start-up, its buses tried first, or a bare
// window.
int Child(int argc, char* argv[], TKind Kind) {
    if (Kind == TKind::Program)
        SetAsideSilentBuses();
    QApplication application(argc, argv);
    TEndOnPaint end;
    QWidget* window = nullptr;
    if (Kind == TKind::Program) {
        LoadQtTranslation();
        window = new TFrmMain;
    } else {
        window = new QWidget;
        window->resize(611, 414);
        if (Kind == TKind::BareWithText)
            (new QLabel(QStringLiteral("合并文件"), window))->move(16, 16);
    }
    window->installEventFilter(&end);
    window->show();
    return QApplication::exec();
}

struct TRun {
    double Ms = 0;
    double PeakMiB = 0;
};

// Runs this executable as a child of the given kind; false when it failed.
bool RunChild(const char* Self, const char* Kind, TRun& Run) {
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        execl(Self, Self, Kind, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    Run.Ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    Run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return true;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (size_t k = 0; k < std::size(Kinds); ++k)
        if (argc == 2 && std::strcmp(argv[1], KindArguments[k]) == 0)
            return Child(argc, argv, Kinds[k]);

    constexpr size_t KindCount = std::size(Kinds);
    std::vector<double> ms[KindCount];
    std::vector<double> mib[KindCount];
    for (int round = 0; round < Rounds; ++round) {
        // Each kind first in turn.
        for (size_t i = 0; i < KindCount; ++i) {
            const size_t k = (static_cast<size_t>(round) + i) % KindCount;
            TRun run;
            if (!RunChild(argv[0], KindArguments[k], run)) {
                std::fprintf(stderr, "startup_bench: a child failed\n");
                return 1;
            }
            ms[k].push_back(run.Ms);
            mib[k].push_back(run.PeakMiB);
        }
    }
    const double program = Median(ms[0]);
    const double bare = Median(ms[1]);
    const double bareText = Median(ms[2]);
    std::printf("startup_bench: launch to first paint, median of %d runs each, on %s\n", Rounds,
                qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  bare Qt Widgets window          %7.1f ms, peak RSS %.1f MiB\n", bare, Median(mib[1]));
    std::printf("  bare window, one Chinese label  %7.1f ms, peak RSS %.1f MiB\n", bareText, Median(mib[2]));
    std::printf("  the program's window            %7.1f ms, peak RSS %.1f MiB\n", program, Median(mib[0]));
    std::printf("  ratio to the bare window        %.2f (goal <= 1.3)\n", program / bare);
    std::printf("  ratio to the window with text   %.2f\n", program / bareText);
    return 0;
}
