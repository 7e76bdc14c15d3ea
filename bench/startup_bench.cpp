// Start-up of the program's window against a bare Qt Widgets window of the
// same size, both built the same way into this one executable. Each round
// starts one child process of each kind, in alternating order, and times it
// from launch until its window has painted once (the child then ends
// without tearing down); the peak resident memory of each child comes from
// the kernel. Prints the medians and their ratio. It asserts nothing about
// time.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "UnitMain.h"
#include "qt_translation.h"

namespace {

constexpr int Rounds = 11;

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

// The child: the program's own start-up, or a bare window.
int Child(int argc, char* argv[], bool Program) {
    QApplication application(argc, argv);
    TEndOnPaint end;
    if (Program) {
        LoadQtTranslation();
        auto* window = new TFrmMain;
        window->installEventFilter(&end);
        window->show();
    } else {
        auto* window = new QWidget;
        window->resize(611, 414);
        window->installEventFilter(&end);
        window->show();
    }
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
    if (argc == 2 && (std::strcmp(argv[1], "--program") == 0 || std::strcmp(argv[1], "--bare") == 0))
        return Child(argc, argv, std::strcmp(argv[1], "--program") == 0);

    std::vector<double> programMs;
    std::vector<double> bareMs;
    std::vector<double> programMiB;
    std::vector<double> bareMiB;
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const bool program = (round + i) % 2 == 0;
            TRun run;
            if (!RunChild(argv[0], program ? "--program" : "--bare", run)) {
                std::fprintf(stderr, "startup_bench: a child failed\n");
                return 1;
            }
            (program ? programMs : bareMs).push_back(run.Ms);
            (program ? programMiB : bareMiB).push_back(run.PeakMiB);
        }
    }
    const double program = Median(programMs);
    const double bare = Median(bareMs);
    std::printf("startup_bench: launch to first paint, median of %d runs each, on %s\n", Rounds,
                qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  bare Qt Widgets window  %7.1f ms, peak RSS %.1f MiB\n", bare, Median(bareMiB));
    std::printf("  the program's window    %7.1f ms, peak RSS %.1f MiB\n", program, Median(programMiB));
    std::printf("  ratio                   %.2f (goal <= 1.3)\n", program / bare);
    return 0;
}
