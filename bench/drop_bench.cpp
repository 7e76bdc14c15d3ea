// Drops 10,000 and then 100,000 files on the real window mid-join
// (offscreen platform) and prints how long the window was busy taking them:
// the longest the event loop spent on one event until all were listed (the
// drop itself, each chunk after it and the ticks between), the drop event
// alone, and when the list was complete. Then the start of a join over that
// many entries, with a new output and with one that exists: how long Button2
// keeps the window before its dialog is up and after it is answered, how
// long from the answer to the join running (the sizes of a long list are
// asked over several events first) and the longest event in that span, and
// the longest tick after the start. It asserts nothing about time.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>

#include "UnitMain.h"
#include "answer_dialog.h"

namespace {

constexpr int Sizes[] = {10000, 100000};

bool WriteFile(const QString& Path, qint64 Size) {
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.resize(Size);
}

// CPU time of the calling thread: on a busy machine the wall time of the
// drop also holds the time other processes had the CPU.
qint64 ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Ms(qint64 Nanoseconds) {
    return static_cast<double>(Nanoseconds) / 1e6;
}

// Times every event the loop delivers, outermost only, while Watching;
// Watching ends once Done() holds after an event.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool Watching = false;
    std::function<bool()> Done;
    qint64 Longest = 0;

    bool notify(QObject* Receiver, QEvent* Event) override {
        if (Depth++ > 0) {
            const bool result = QApplication::notify(Receiver, Event);
            --Depth;
            return result;
        }
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(Receiver, Event);
        --Depth;
        if (Watching) {
            Longest = std::max(Longest, clock.nsecsElapsed());
            if (Done())
                Watching = false;
        }
        return result;
    }

private:
    int Depth = 0;
};

// Joins a and b, drops the first Files segments on the window on the
// second tick, and once all are listed clears the list so the join ends.
void BenchDrop(TTimedApplication& Application, const QTemporaryDir& Dir, const QTemporaryDir& OutputDir,
               const QList<QUrl>& Urls, int Files) {
    QMimeData data;
    data.setUrls(Urls.mid(Urls.size() - Files));

    TFrmMain window;
    window.show();
    window.AppendFile(Dir.filePath("a.mp4"));
    window.AppendFile(Dir.filePath("b.mp4"));
    AnswerFileDialog(OutputDir.filePath("drop.mp4"));
    window.Button2->click();
    if (!window.Timer1->isActive()) {
        std::fprintf(stderr, "drop_bench: the join did not start\n");
        std::exit(1);
    }

    QElapsedTimer clock;
    qint64 dropTime = -1;
    qint64 listedTime = -1;
    qint64 cpuBefore = 0;
    qint64 listedCpu = -1;
    int ticks = 0;
    Application.Longest = 0;
    Application.Done = [&] {
        if (window.ListBox1->count() < Files + 2)
            return false;
        listedTime = clock.nsecsElapsed();
        listedCpu = ThreadCpuNs() - cpuBefore;
        return true;
    };
    QMetaObject::Connection tick = QObject::connect(window.Timer1, &QTimer::timeout, [&] {
        if (++ticks != 2)
            return;
        const QPoint at = window.rect().center();
        cpuBefore = ThreadCpuNs();
        clock.start();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        dropTime = clock.nsecsElapsed();
        Application.Watching = true;
    });
    QTimer done;
    bool cleared = false;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (listedTime >= 0 && !cleared) {
            cleared = true;
            window.Button3->click(); // the join ends after the open input
        }
        if (cleared && !window.Timer1->isActive())
            QApplication::quit();
    });
    done.start(10);
    // The end message is dismissed as soon as it is up.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    dismiss.start(10);
    QApplication::exec();
    QObject::disconnect(tick);
    Application.Watching = false;

    std::printf("drop_bench: %d files dropped on the window mid-join\n", Files);
    std::printf(
        "  longest busy span   %.1f ms (goal <= 50): the window's longest event until all were listed\n",
        Ms(Application.Longest));
    std::printf("  the drop event      %.1f ms\n", Ms(dropTime));
    std::printf("  all listed after    %.1f ms, %.1f ms of it on the CPU\n", Ms(listedTime), Ms(listedCpu));
}

// A join over every listed segment and b, to Output: Button2 until its
// dialog is up, the rest of Button2 once it is answered, then each event
// until the join runs; then the longest of 200 ticks that each take an entry.
void BenchStart(TTimedApplication& Application, const QTemporaryDir& Dir, const QList<QUrl>& Urls, int Files,
                const QString& Output, bool Exists) {
    TFrmMain window;
    window.show();
    for (const QUrl& url : Urls.mid(Urls.size() - Files))
        window.AppendFile(url.toLocalFile());
    window.AppendFile(Dir.filePath("b.mp4"));
    QFile::remove(Output);
    if (Exists && !WriteFile(Output, 1000)) {
        std::fprintf(stderr, "drop_bench: cannot write the output\n");
        std::exit(1);
    }
    QElapsedTimer clock;
    qint64 toDialog = -1;
    QElapsedTimer afterAnswer;
    QElapsedTimer afterDialog; // once the dialog is torn down
    AnswerFileDialog(Output, [&](QFileDialog* Dialog) {
        toDialog = clock.nsecsElapsed();
        QObject::connect(Dialog, &QDialog::finished, [&] { afterAnswer.start(); });
        QObject::connect(Dialog, &QObject::destroyed, [&] { afterDialog.start(); });
    });
    clock.start();
    window.Button2->click();
    const qint64 answered = afterAnswer.nsecsElapsed();
    const qint64 dialogGone = afterDialog.nsecsElapsed();
    // The events that prepare the start, each timed, until the join runs.
    Application.Longest = 0;
    Application.Done = [&] { return window.Timer1->isActive(); };
    Application.Watching = !window.Timer1->isActive();
    QElapsedTimer preparing;
    preparing.start();
    while (Application.Watching && preparing.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Application.Watching = false;
    const qint64 running = afterAnswer.nsecsElapsed();
    const qint64 longestEvent = std::max(answered, Application.Longest);
    if (!window.Timer1->isActive()) {
        std::fprintf(stderr, "drop_bench: the join did not start\n");
        std::exit(1);
    }
    qint64 longestTick = 0;
    qint64 allTicks = 0;
    for (int i = 0; i < 200; ++i) {
        clock.start();
        window.Timer1Timer();
        const qint64 tick = clock.nsecsElapsed();
        longestTick = std::max(longestTick, tick);
        allTicks += tick;
    }
    // The end message is dismissed as soon as it is up.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    dismiss.start(10);
    window.Button3->click();
    while (window.Timer1->isActive())
        window.Timer1Timer();

    std::printf("start over %d entries, %s output\n", Files + 1, Exists ? "an existing" : "a new");
    std::printf("  Button2 to its dialog %.1f ms; the answer to the join running %.1f ms\n", Ms(toDialog),
                Ms(running));
    std::printf("  longest event from the answer to the join running %.1f ms (goal <= 50):\n"
                "    the rest of Button2 %.1f ms (%.1f ms of it once the dialog was torn down),\n"
                "    the longest of the events after it %.1f ms\n",
                Ms(longestEvent), Ms(answered), Ms(dialogGone), Ms(Application.Longest));
    std::printf("  200 ticks that each take an entry: %.3f ms on average, %.3f ms at most\n",
                Ms(allTicks) / 200, Ms(longestTick));
}

// The offscreen platform warns of every window it cannot resize from its
// hints; the figures are easier read without that.
QtMessageHandler DefaultHandler = nullptr;
void QuietHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (!Message.contains(QStringLiteral("propagateSizeHints")))
        DefaultHandler(Type, Context, Message);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    DefaultHandler = qInstallMessageHandler(QuietHandler);
    TTimedApplication application(argc, argv);

    // The segments in a folder of their own: the save dialog watches the
    // folder it last showed, and would be stat-ing them all alongside.
    QTemporaryDir dir;
    QTemporaryDir outputDir;
    if (!dir.isValid() || !outputDir.isValid() ||
        !WriteFile(dir.filePath("a.mp4"), 40 * TJoinJob::BlockSize) ||
        !WriteFile(dir.filePath("b.mp4"), 100)) {
        std::fprintf(stderr, "drop_bench: cannot write the inputs\n");
        return 1;
    }
    // Named so that their natural order is the reverse of the drop's.
    const int most = *std::max_element(std::begin(Sizes), std::end(Sizes));
    QList<QUrl> urls;
    for (int i = most; i > 0; --i) {
        const QString path = dir.filePath(QStringLiteral("seg%1.mp4").arg(i));
        if (!WriteFile(path, 1000)) {
            std::fprintf(stderr, "drop_bench: cannot write the segments\n");
            return 1;
        }
        urls << QUrl::fromLocalFile(path);
    }
    // A dismissed end message leaves the application ready to exec again.
    QApplication::setQuitOnLastWindowClosed(false);
    for (const int files : Sizes) {
        BenchDrop(application, dir, outputDir, urls, files);
        BenchStart(application, dir, urls, files, outputDir.filePath("new.mp4"), false);
        BenchStart(application, dir, urls, files, outputDir.filePath("old.mp4"), true);
    }
    return 0;
}
