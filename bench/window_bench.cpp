// Joins over 200 MB through the real window and its 50 ms timer on the
// offscreen platform, and prints the rate against the ceiling of 20 blocks a
// second, the CPU the process spends per second of join, the longest stretch
// the event loop was kept busy, and the peak resident memory. It asserts
// nothing about time.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>

#include "UnitMain.h"
#include "answer_dialog.h"

namespace {

constexpr int Segments = 4;
// 52.5 blocks each, about 215 MB in all: recorder segments of this size or
// more are common, and the rest of a block at each end costs a tick.
constexpr qint64 SegmentSize = 52 * TJoinJob::BlockSize + TJoinJob::BlockSize / 2;
constexpr double Ceiling = 20.0 * TJoinJob::BlockSize;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool WriteSegment(const QString& Path, quint32 Seed) {
    QByteArray block(TJoinJob::BlockSize, Qt::Uninitialized);
    std::mt19937 gen(Seed);
    for (char& b : block)
        b = static_cast<char>(gen());
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 left = SegmentSize; left > 0; left -= block.size())
        if (file.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
            return false;
    return true;
}

// Ticks one segment of copied length L takes, as the job steps it.
qint64 TicksFor(qint64 Length) {
    return Length / TJoinJob::BlockSize + 1;
}

// Notes the moment the completion message appears, then dismisses it.
class TEndWatcher : public QObject {
public:
    std::function<void(const QString&)> OnMessage;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* box = qobject_cast<QMessageBox*>(Watched);
        if (box != nullptr && Event->type() == QEvent::Show) {
            OnMessage(box->text());
            QTimer::singleShot(0, box, [box] { box->buttons().first()->click(); });
        }
        return false;
    }
};

// Notes the moment each of the timer's events arrives, before the window's
// tick runs.
class TTickStart : public QObject {
public:
    std::function<void()> OnTick;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Timer)
            OnTick();
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "window_bench: no scratch folder\n");
        return 1;
    }
    for (int i = 0; i < Segments; ++i)
        if (!WriteSegment(dir.filePath(QStringLiteral("seg%1.mp4").arg(i + 1)), static_cast<quint32>(i))) {
            std::fprintf(stderr, "window_bench: cannot write the segments\n");
            return 1;
        }

    TFrmMain window;
    window.show();
    for (int i = 0; i < Segments; ++i)
        window.AppendFile(dir.filePath(QStringLiteral("seg%1.mp4").arg(i + 1)));

    // The loop is busy from each wake-up until it next goes to sleep.
    QElapsedTimer clock;
    clock.start();
    bool measuring = false;
    qint64 awakeAt = -1;
    qint64 longestBusy = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { awakeAt = clock.nsecsElapsed(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (measuring && awakeAt >= 0)
            longestBusy = std::max(longestBusy, clock.nsecsElapsed() - awakeAt);
        awakeAt = -1;
    });
    int ticks = 0;
    // Each tick from its timer event to the end of the window's handler; the
    // last one up to its message, so it holds the final flush of the output.
    qint64 tickAt = -1;
    qint64 longestTick = 0;
    qint64 finalTick = 0;
    TTickStart tickStart;
    tickStart.OnTick = [&] { tickAt = clock.nsecsElapsed(); };
    window.Timer1->installEventFilter(&tickStart);
    QObject::connect(window.Timer1, &QTimer::timeout, [&] {
        ++ticks;
        if (tickAt >= 0)
            longestTick = std::max(longestTick, clock.nsecsElapsed() - tickAt);
    });

    qint64 startedAt = 0;
    qint64 endedAt = 0;
    double cpuAtStart = 0;
    double cpuAtEnd = 0;
    qint64 bytesWritten = 0;
    QString endMessage;
    // Quits once the window has finished its last tick.
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (window.ListBox1->count() == 0)
            application.quit();
    });
    TEndWatcher watcher;
    watcher.OnMessage = [&](const QString& Text) {
        endedAt = clock.nsecsElapsed();
        finalTick = endedAt - tickAt;
        tickAt = -1;
        cpuAtEnd = CpuSeconds();
        measuring = false;
        bytesWritten = window.Job->BytesWritten;
        endMessage = Text;
        done.start(0);
    };
    application.installEventFilter(&watcher);

    const QString output = dir.filePath(QStringLiteral("joined.mp4"));
    AnswerFileDialog(output);
    window.Button2->click();
    if (!window.Timer1->isActive()) {
        std::fprintf(stderr, "window_bench: the join did not start\n");
        return 1;
    }
    startedAt = clock.nsecsElapsed();
    cpuAtStart = CpuSeconds();
    measuring = true;
    QApplication::exec();

    const qint64 expectedBytes = SegmentSize + (Segments - 1) * (SegmentSize - TJoinJob::SkipBytes);
    const qint64 expectedTicks =
        TicksFor(SegmentSize) + (Segments - 1) * TicksFor(SegmentSize - TJoinJob::SkipBytes) + 1;
    const double seconds = static_cast<double>(endedAt - startedAt) / 1e9;
    const double rate = static_cast<double>(bytesWritten) / seconds;
    std::printf("window_bench: %d segments, %lld bytes joined (expected %lld), output %lld bytes\n", Segments,
                static_cast<long long>(bytesWritten), static_cast<long long>(expectedBytes),
                static_cast<long long>(QFile(output).size()));
    std::printf("  end message        %s\n", endMessage.toUtf8().constData());
    std::printf("  ticks              %d (the job needs %lld)\n", ticks,
                static_cast<long long>(expectedTicks));
    std::printf("  join time          %.3f s\n", seconds);
    std::printf("  rate               %.0f B/s = %.3f of the ceiling of %.0f B/s (goal >= 0.97)\n", rate,
                rate / Ceiling, Ceiling);
    std::printf("  best rate possible %.3f of the ceiling with these segments (blocks per tick)\n",
                static_cast<double>(expectedBytes) / TJoinJob::BlockSize /
                    static_cast<double>(expectedTicks));
    std::printf("  CPU                %.4f s per s of join (goal <= 0.03)\n",
                (cpuAtEnd - cpuAtStart) / seconds);
    std::printf("  longest loop stall %.2f ms (goal <= 16)\n", static_cast<double>(longestBusy) / 1e6);
    std::printf("  longest tick       %.2f ms, the last one aside\n", static_cast<double>(longestTick) / 1e6);
    std::printf("  last tick          %.2f ms, the final flush included (goal: at most 100 ms more)\n",
                static_cast<double>(finalTick) / 1e6);
    std::printf("  peak RSS           %.1f MiB\n", static_cast<double>(PeakRssKiB()) / 1024.0);
    return 0;
}
