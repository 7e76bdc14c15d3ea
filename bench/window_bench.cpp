// Joins over 200 MB through the real window and its 50 ms timer on the
// offscreen platform, with the output in a folder of 10,000 files, and prints:
// the rate against the best the segments allow at one block a tick, the
// pacing of the ticks against 50 ms, the CPU the window's thread spends per second
// of join, the time spent inside each tick, how late events posted from
// another thread are handled, and the peak resident memory. Then a start
// over 100,000 entries: from the save dialog's answer to the join running,
// and how late the posted events were handled in that span, which is the
// longest event the start held the window with. With --plant-tick-ms N one
// tick busy-waits N ms, to show that a slow tick is seen. It asserts nothing
// about time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "UnitMain.h"
#include "answer_dialog.h"

namespace {

// The lead every later segment loses, as the bench counts it.
constexpr qint64 Lead = 40;
constexpr int Segments = 4;
// 52.5 blocks each, about 215 MB in all: recorder segments of this size or
// more are common, and the rest of a block at each end costs a tick.
constexpr qint64 SegmentSize = 52 * TJoinJob::BlockSize + TJoinJob::BlockSize / 2;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage); // the window's thread, not the bench's poster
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

constexpr int FolderFiles = 10000;
constexpr qint64 TickNs = 50'000'000;

// Fills Folder with empty files, as a recorder's folder fills up.
bool FillFolder(const QString& Folder) {
    for (int i = 0; i < FolderFiles; ++i) {
        QFile file(QStringLiteral("%1/old%2.mp4").arg(Folder).arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// Largest and 99th-percentile value, in milliseconds.
struct TSpread {
    double Max = 0;
    double P99 = 0;
};

TSpread SpreadMs(std::vector<qint64> Ns) {
    if (Ns.empty())
        return {};
    std::sort(Ns.begin(), Ns.end());
    const size_t p99 = std::min(Ns.size() - 1, Ns.size() * 99 / 100);
    return {static_cast<double>(Ns.back()) / 1e6, static_cast<double>(Ns[p99]) / 1e6};
}

// An event stamped when another thread posted it.
class TStampedEvent : public QEvent {
public:
    static inline const auto Type = static_cast<QEvent::Type>(QEvent::registerEventType());
    explicit TStampedEvent(qint64 PostedAt) : QEvent(Type), PostedAt(PostedAt) {}
    qint64 PostedAt;
};

// Receives the stamped events on the window's thread and keeps how late
// each was handled.
class TLatencyProbe : public QObject {
public:
    explicit TLatencyProbe(const QElapsedTimer& Clock) : Clock(Clock) {}
    bool Measuring = false;
    qint64 From = 0; // events posted before this are not counted
    std::vector<qint64> Latencies;
    qint64 Worst = -1;
    qint64 WorstPostedAt = 0;

protected:
    bool event(QEvent* Event) override {
        if (Event->type() != TStampedEvent::Type)
            return QObject::event(Event);
        const qint64 postedAt = static_cast<TStampedEvent*>(Event)->PostedAt;
        if (Measuring && postedAt >= From) {
            Latencies.push_back(Clock.nsecsElapsed() - postedAt);
            if (Latencies.back() > Worst) {
                Worst = Latencies.back();
                WorstPostedAt = postedAt;
            }
        }
        return true;
    }

private:
    const QElapsedTimer& Clock;
};

// Notes when a tick's timer event reaches Timer1; the tick ends with the
// last slot connected to its timeout.
class TTickStart : public QObject {
public:
    explicit TTickStart(const QElapsedTimer& Clock) : Clock(Clock) {}
    qint64 At = -1;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Timer)
            At = Clock.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer& Clock;
};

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

constexpr int LongList = 100000;

// A join over LongList entries of 1,000 bytes each, started through Button2
// and the save dialog: how long from the answer to the join running, and the
// longest the window kept the posted events waiting in that span. Stops the
// join with Button3 once it runs. False when it did not start.
bool BenchLongStart(TFrmMain& Window, const QTemporaryDir& Dir, const QElapsedTimer& Clock,
                    TLatencyProbe& Probe) {
    const QString folder = Dir.filePath(QStringLiteral("long"));
    if (!QDir(Dir.path()).mkdir(QStringLiteral("long"))) {
        std::fprintf(stderr, "window_bench: no folder for the long list\n");
        return false;
    }
    for (int i = 1; i <= LongList; ++i) {
        const QString path = QStringLiteral("%1/seg%2.mp4").arg(folder).arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(1000)) {
            std::fprintf(stderr, "window_bench: cannot write the long list\n");
            return false;
        }
        Window.AppendFile(path);
    }
    qint64 answeredAt = -1;
    qint64 dialogGoneAt = -1; // once the dialog is torn down
    AnswerFileDialog(Dir.filePath(QStringLiteral("out/long.mp4")), [&](QFileDialog* Dialog) {
        QObject::connect(Dialog, &QDialog::finished, [&] {
            answeredAt = Clock.nsecsElapsed();
            Probe.Latencies.clear();
            Probe.Worst = -1;
            Probe.From = answeredAt;
            Probe.Measuring = true;
        });
        QObject::connect(Dialog, &QObject::destroyed, [&] { dialogGoneAt = Clock.nsecsElapsed(); });
    });
    Window.Button2->click();
    const qint64 clickedAt = Clock.nsecsElapsed();
    QElapsedTimer limit;
    limit.start();
    while (!Window.Timer1->isActive() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 runningAt = Clock.nsecsElapsed();
    // The events the start held back are handled once it is done.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Probe.Measuring = false;
    if (!Window.Timer1->isActive() || answeredAt < 0) {
        std::fprintf(stderr, "window_bench: the join over %d entries did not start\n", LongList);
        return false;
    }
    const TSpread late = SpreadMs(Probe.Latencies);
    std::printf("start over %d entries\n", LongList);
    std::printf("  answer to join       %.1f ms\n", static_cast<double>(runningAt - answeredAt) / 1e6);
    std::printf("  rest of Button2      %.1f ms, %.1f ms of it once the dialog was torn down\n",
                static_cast<double>(clickedAt - answeredAt) / 1e6,
                static_cast<double>(clickedAt - dialogGoneAt) / 1e6);
    std::printf("  posted-event delay   max %.2f ms, p99 %.2f ms over %zu events\n"
                "                       (the longest event of the start; goal: max <= 50)\n",
                late.Max, late.P99, Probe.Latencies.size());
    Window.Button3->click();
    while (Window.Timer1->isActive())
        Window.Timer1Timer();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int plantMs = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--plant-tick-ms") == 0)
            plantMs = std::atoi(argv[i + 1]);
    QApplication application(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("out")) ||
        !FillFolder(dir.filePath(QStringLiteral("out")))) {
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

    QElapsedTimer clock;
    clock.start();
    bool measuring = false;
    // Time inside each tick: from its timer event to the end of the last
    // slot on Timer1's timeout, the window's own handler first.
    TTickStart tickStart(clock);
    window.Timer1->installEventFilter(&tickStart);
    int ticks = 0;
    qint64 finalTick = 0;
    int planted = 0;
    std::vector<qint64> tickNs;
    std::vector<qint64> tickStarts;
    if (plantMs > 0)
        QObject::connect(window.Timer1, &QTimer::timeout, [&] {
            if (++planted != 10)
                return;
            const qint64 until = clock.nsecsElapsed() + plantMs * 1'000'000LL;
            while (clock.nsecsElapsed() < until) {
            }
        });
    QObject::connect(window.Timer1, &QTimer::timeout, [&] {
        ++ticks;
        if (measuring && tickStart.At >= 0) {
            tickNs.push_back(clock.nsecsElapsed() - tickStart.At);
            tickStarts.push_back(tickStart.At);
        }
    });

    // Another thread posts a stamped event every 2 ms; how late each is
    // handled shows every stretch the loop was kept from its events.
    TLatencyProbe probe(clock);
    std::atomic<bool> posting{true};
    std::thread poster([&] {
        while (posting) {
            QCoreApplication::postEvent(&probe, new TStampedEvent(clock.nsecsElapsed()));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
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
        // The last tick runs up to its message, so it holds the final flush.
        finalTick = tickStart.At >= 0 ? endedAt - tickStart.At : 0;
        cpuAtEnd = CpuSeconds();
        measuring = false;
        probe.Measuring = false;
        bytesWritten = window.Job->BytesWritten;
        endMessage = Text;
        done.start(0);
    };
    application.installEventFilter(&watcher);

    // The output is chosen through the save dialog, as a user would.
    const QString output = dir.filePath(QStringLiteral("out/joined.mp4"));
    AnswerFileDialog(output);
    window.Button2->click();
    if (!window.Timer1->isActive()) {
        std::fprintf(stderr, "window_bench: the join did not start\n");
        posting = false;
        poster.join();
        return 1;
    }
    startedAt = clock.nsecsElapsed();
    cpuAtStart = CpuSeconds();
    measuring = true;
    probe.From = startedAt;
    probe.Measuring = true;
    QApplication::exec();
    done.stop();

    const qint64 expectedBytes = SegmentSize + (Segments - 1) * (SegmentSize - Lead);
    const qint64 expectedTicks = TicksFor(SegmentSize) + (Segments - 1) * TicksFor(SegmentSize - Lead) + 1;
    const double seconds = static_cast<double>(endedAt - startedAt) / 1e9;
    const double rate = static_cast<double>(bytesWritten) / seconds;
    // The best the segments allow: every block a tick, each tick on time.
    const double bestRate = static_cast<double>(expectedBytes) / (static_cast<double>(expectedTicks) * 0.05);
    // Pacing: the mean time between tick starts against 50 ms.
    const double pacing = tickStarts.size() > 1
                              ? static_cast<double>(tickStarts.back() - tickStarts.front()) /
                                    static_cast<double>(tickStarts.size() - 1) / static_cast<double>(TickNs)
                              : 0;
    const TSpread inTick = SpreadMs(tickNs);
    const TSpread late = SpreadMs(probe.Latencies);
    std::printf("window_bench: %d segments, %lld bytes joined (expected %lld), output %lld bytes,\n"
                "  output in a folder of %d files%s\n",
                Segments, static_cast<long long>(bytesWritten), static_cast<long long>(expectedBytes),
                static_cast<long long>(QFile(output).size()), FolderFiles,
                plantMs > 0 ? qPrintable(QStringLiteral("; tick 10 busy-waits %1 ms").arg(plantMs)) : "");
    std::printf("  end message          %s\n", endMessage.toUtf8().constData());
    std::printf("  ticks                %d (the job needs %lld)\n", ticks,
                static_cast<long long>(expectedTicks));
    std::printf("  join time            %.3f s (best %.3f s)\n", seconds,
                static_cast<double>(expectedTicks) * 0.05);
    std::printf(
        "  rate                 %.0f B/s = %.3f of the best for these segments, %.0f B/s (goal >= 0.97)\n",
        rate, rate / bestRate, bestRate);
    std::printf("  pacing               %.3f x 50 ms between tick starts (1.000 is on time)\n", pacing);
    std::printf("  CPU                  %.4f s per s of join (goal <= 0.03)\n",
                (cpuAtEnd - cpuAtStart) / seconds);
    std::printf("  time inside a tick   max %.2f ms, p99 %.2f ms over %zu ticks (goal: max <= 16)\n",
                inTick.Max, inTick.P99, tickNs.size());
    std::printf("  posted-event delay   max %.2f ms (%.2f s into the join), p99 %.2f ms over %zu events\n"
                "                       (goal: max <= 16)\n",
                late.Max, static_cast<double>(probe.WorstPostedAt - startedAt) / 1e9, late.P99,
                probe.Latencies.size());
    std::printf("  last tick            %.2f ms, the final flush included (goal: at most 100 ms more)\n",
                static_cast<double>(finalTick) / 1e6);
    std::printf("  peak RSS             %.1f MiB\n", static_cast<double>(PeakRssKiB()) / 1024.0);

    watcher.OnMessage = [](const QString&) {};
    const bool started = BenchLongStart(window, dir, clock, probe);
    posting = false;
    poster.join();
    return started ? 0 : 1;
}
