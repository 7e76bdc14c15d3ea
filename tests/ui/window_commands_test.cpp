// The window's commands driven through its real buttons, dialogs and timer:
// adding and clearing entries, starting a join, the ticks that carry it to
// its end, the refusals, and the progress, drop and list-editing extras.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <memory>
#include <utility>

#include "expected_texts.h"
#include "window_test_support.h"

namespace {

// The join's expected output: the first entry with data whole, every later
// one without its first 40 bytes; entries without a file add nothing.
QByteArray ExpectedOutput(const QList<QByteArray>& Contents) {
    QByteArray out;
    for (const QByteArray& content : Contents)
        out += out.isEmpty() ? content : content.mid(Expected::Lead);
    return out;
}

void SendDrop(QWidget* Target, const QMimeData& data) {
    const QPoint at = Target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &drop);
    QVERIFY(drop.isAccepted());
}

void SendDrop(QWidget* Target, const QList<QUrl>& Urls) {
    QMimeData data;
    data.setUrls(Urls);
    SendDrop(Target, data);
}

} // namespace

class TWindowCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TFaultFiles> Files;
    std::unique_ptr<TFrmMain> Window;
    std::unique_ptr<TMessageCatcher> Catcher;
    int Ticks = 0;
    std::function<void(int)> OnTick; // runs after the window's own tick
    // What BetweenTicks runs, and after which tick; the join held for it.
    int ActAfter = 0;
    std::function<void()> Act;
    bool Held = false;

    QString PathOf(const QString& Name) const { return Dir->filePath(Name); }

    QByteArray MakeFile(const QString& Name, qint64 Size) {
        const QByteArray bytes = PatternBytes(Size, static_cast<quint32>(qHash(Name)));
        WriteBytes(PathOf(Name), bytes);
        return bytes;
    }

    void AddThroughDialog(const QString& Path) {
        AnswerFileDialog(Path);
        QTest::mouseClick(Window->Button1, Qt::LeftButton);
    }

    void StartJoin(const QString& Output) {
        AnswerFileDialog(Output);
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
    }

    void NewWindow(TFileLayer& Layer) {
        Window = std::make_unique<TFrmMain>(nullptr, Layer);
        connect(Window->Timer1, &QTimer::timeout, this, [this] {
            ++Ticks;
            if (OnTick)
                OnTick(Ticks);
            if (Act && Ticks == ActAfter) {
                HoldJoin();
                QTimer::singleShot(0, this, [this] {
                    Act();
                    ReleaseJoin();
                });
            }
        });
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get(), WaitLimitMs));
    }

    // Action runs from the event loop after tick Tick, as a user's click
    // between ticks would. The join is held there, its timer stopped, so
    // that Action meets it mid-way on a machine of any speed; it goes on
    // once Action returns, or earlier where Action lets it go itself.
    void BetweenTicks(int Tick, std::function<void()> Action) {
        ActAfter = Tick;
        Act = std::move(Action);
    }
    void HoldJoin() {
        Held = true;
        Window->Timer1->stop();
    }
    void ReleaseJoin() {
        if (std::exchange(Held, false))
            Window->Timer1->start();
    }

    // Waits until the join has ended and its message has been dismissed.
    void WaitForEnd() {
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Job->Running() && Window->ListBox1->count() == 0 &&
                                     QApplication::activeModalWidget() == nullptr,
                                 WaitLimitMs);
    }

private slots:
    void initTestCase() {
        QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
    }

    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        Files = std::make_unique<TFaultFiles>();
        Catcher = std::make_unique<TMessageCatcher>();
        Ticks = 0;
        OnTick = nullptr;
        ActAfter = 0;
        Act = nullptr;
        Held = false;
        NewWindow(*Files);
    }

    void cleanup() {
        Window.reset();
        Catcher.reset();
        Files.reset();
        Dir.reset();
    }

    void AddThroughOpenDialog() {
        MakeFile("a.mp4", 10);
        AddThroughDialog(PathOf("a.mp4"));
        QCOMPARE(Window->ListBox1->count(), 1);
        QCOMPARE(Window->ListBox1->item(0)->text(), PathOf("a.mp4"));

        // Cancelling adds nothing; the dialog opens on the last chosen file.
        QStringList shownSelection;
        QString shownDirectory;
        AnswerFileDialog(QString(), [&](QFileDialog* dialog) {
            shownSelection = dialog->selectedFiles();
            shownDirectory = dialog->directory().absolutePath();
        });
        QTest::mouseClick(Window->Button1, Qt::LeftButton);
        QCOMPARE(Window->ListBox1->count(), 1);
        QCOMPARE(shownSelection, QStringList(PathOf("a.mp4")));
        QCOMPARE(shownDirectory, Dir->path());

        // Duplicates and files that do not exist are taken as they are.
        AddThroughDialog(PathOf("a.mp4"));
        AddThroughDialog(PathOf("missing.mp4"));
        QCOMPARE(Window->ListBox1->count(), 3);
        QCOMPARE(Window->ListBox1->item(1)->text(), PathOf("a.mp4"));
        QCOMPARE(Window->ListBox1->item(2)->text(), PathOf("missing.mp4"));
        QVERIFY(Catcher->Messages.isEmpty());
    }

    void OneEntryIsNotEnough() {
        MakeFile("a.mp4", 10);
        Window->AppendFile(PathOf("a.mp4"));
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::NoFiles)));
        QCOMPARE(Catcher->FileDialogsShown, 0);
        const TMessage& message = Catcher->Messages.first();
        QCOMPARE(message.Title, QStringLiteral("window_commands_test"));
        QCOMPARE(message.Buttons, QStringList(QStringLiteral("OK")));
        QCOMPARE(message.Icon, QMessageBox::NoIcon);
        const QPoint screenCentre = Window->screen()->availableGeometry().center();
        QVERIFY((message.Geometry.center() - screenCentre).manhattanLength() <= 2);
        QVERIFY(!Window->Timer1->isActive());
        QCOMPARE(Window->ListBox1->count(), 1);
    }

    void CancellingTheSaveDialogChangesNothing() {
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        Window->Edit1->setText("typed by hand");
        StartJoin(QString());
        QCOMPARE(Catcher->FileDialogsShown, 1);
        QCOMPARE(Window->Edit1->text(), QStringLiteral("typed by hand"));
        QCOMPARE(Window->Label3->text(), QString());
        QCOMPARE(Window->ListBox1->count(), 2);
        QVERIFY(!Window->Timer1->isActive());
        QVERIFY(!Window->Job->Running());
    }

    // Clearing the list mid-join lets the open input run out, then ends the
    // join, told as stopped.
    void ClearingMidJoinEndsIt() {
        const QByteArray a = MakeFile("a.mp4", 3 * BlockSize + 10);
        MakeFile("b.mp4", 100);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        bool runningAfterClear = false;
        BetweenTicks(1, [&] {
            QTest::mouseClick(Window->Button3, Qt::LeftButton);
            runningAfterClear = Window->Job->Running() && Window->ListBox1->count() == 0;
        });
        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QVERIFY(runningAfterClear);
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::StoppedBefore) + "1" +
                                               QString::fromUtf8(Expected::StoppedAfter)));
        QCOMPARE(ReadBytes(PathOf("out.mp4")), a);
        QCOMPARE(Ticks, 5);
    }

    // Entries added mid-join, by drop and through Button1, are joined, and the
    // progress total grows with them.
    void AppendingMidJoin() {
        const QByteArray a = MakeFile("a.mp4", 4 * BlockSize);
        const QByteArray b = MakeFile("b.mp4", 100);
        const QByteArray c = MakeFile("c.mp4", 4 * BlockSize);
        const QByteArray d = MakeFile("d.mp4", 8 * BlockSize);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        QList<int> progress;
        OnTick = [&](int) { progress << Window->ProgressBar1->value(); };
        BetweenTicks(1, [&] {
            SendDrop(Window.get(), {QUrl::fromLocalFile(PathOf("d.mp4"))});
            AddThroughDialog(PathOf("c.mp4"));
        });
        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(PathOf("out.mp4")), ExpectedOutput({a, b, d, c}));
        // One block of about four, then two of about twelve: the total grew.
        QVERIFY(progress.size() > 2);
        QVERIFY2(progress[0] >= 240 && progress[0] <= 250, qPrintable(QString::number(progress[0])));
        QVERIFY2(progress[1] < progress[0], qPrintable(QString::number(progress[1])));
    }

    // Closing the window mid-join is not held up; the output keeps what was
    // written and is closed with the window.
    void ClosingMidJoin() {
        const QByteArray a = MakeFile("a.mp4", 3 * BlockSize);
        MakeFile("b.mp4", 100);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        bool closed = false;
        OnTick = [&](int Tick) {
            if (Tick == 1)
                closed = Window->close();
        };
        StartJoin(PathOf("out.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(closed, WaitLimitMs);
        QVERIFY(!Window->isVisible());
        Window.reset();
        // Ticks may still come between the close and the end of the window
        // here, where no message loop quits; whole blocks of a either way.
        const QByteArray out = ReadBytes(PathOf("out.mp4"));
        QVERIFY(out.size() >= BlockSize && out.size() % BlockSize == 0);
        QCOMPARE(out, a.left(out.size()));
        QVERIFY(Catcher->Messages.isEmpty());
    }

    void FailedCreate() {
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        Window->Edit1->setText("typed by hand");
        StartJoin(PathOf("no-such-folder/out.mp4"));
        QCOMPARE(Window->Edit1->text(), QString());
        QCOMPARE(Window->Label3->text(), QString::fromUtf8(Expected::CreateFailed) + "：" +
                                             QString::fromUtf8(Expected::NoSuchFolder));
        QVERIFY(!Window->Timer1->isActive());
        QVERIFY(!Window->ProgressBar1->isVisible());
        QCOMPARE(Window->ListBox1->count(), 2);
        QVERIFY(Catcher->Messages.isEmpty());

        // The path chosen last lies in a folder that does not exist: the
        // dialog opens where it would by itself, not in a missing folder.
        QString shownDirectory;
        AnswerFileDialog(QString(),
                         [&](QFileDialog* dialog) { shownDirectory = dialog->directory().path(); });
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        QVERIFY(QDir(shownDirectory).exists());
    }

    // The save dialog first opens in the first entry's folder; from then on
    // it opens on the path chosen in it last.
    void WhereTheSaveDialogOpens() {
        QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("sub")));
        MakeFile("sub/a.mp4", 100);
        MakeFile("b.mp4", 100);
        const auto fill = [&] {
            Window->AppendFile(PathOf("sub/a.mp4"));
            Window->AppendFile(PathOf("b.mp4"));
        };
        fill();
        QString shownDirectory;
        AnswerFileDialog(QString(),
                         [&](QFileDialog* dialog) { shownDirectory = dialog->directory().path(); });
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        QCOMPARE(shownDirectory, PathOf("sub"));

        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        fill();
        QStringList shownSelection;
        AnswerFileDialog(QString(), [&](QFileDialog* dialog) { shownSelection = dialog->selectedFiles(); });
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        QCOMPARE(shownSelection, QStringList(PathOf("out.mp4")));
    }

    // A path typed into Edit1 comes up in the real save dialog, its folder
    // open and its name filled in, so that Return keeps it: the join then
    // writes there. A relative one is taken from the first entry's folder.
    void TypedPathKeptByReturn_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("output");
        QTest::newRow("absolute") << QStringLiteral("mine/typed.mp4") << QStringLiteral("mine/typed.mp4");
        QTest::newRow("relative") << QStringLiteral("") << QStringLiteral("sub/rel.mp4");
    }

    void TypedPathKeptByReturn() {
        QFETCH(QString, typed);
        QFETCH(QString, output);
        QVERIFY(QDir(Dir->path()).mkpath(QStringLiteral("sub")));
        QVERIFY(QDir(Dir->path()).mkpath(QStringLiteral("mine")));
        const QByteArray a = MakeFile("sub/a.mp4", BlockSize + 100);
        const QByteArray b = MakeFile("b.mp4", 300);
        Window->AppendFile(PathOf("sub/a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        Window->Edit1->setText(typed.isEmpty() ? QStringLiteral("rel.mp4") : PathOf(typed));

        QString shownDirectory, shownName;
        AcceptFileDialogAsShown([&](QFileDialog* dialog) {
            shownDirectory = dialog->directory().absolutePath();
            shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        });
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        QCOMPARE(shownDirectory, QFileInfo(PathOf(output)).absolutePath());
        QCOMPARE(shownName, QFileInfo(output).fileName());
        QCOMPARE(Window->Edit1->text(), PathOf(output));
        WaitForEnd();
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(PathOf(output)), a + b.mid(TJoinJob::SkipBytes));
    }

    // Enter on a focused button presses it, as Space does; with Ctrl or Alt
    // it is left to the window.
    void EnterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("Return on Button1") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter on Button2")
            << 2 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Return on Button3") << 3 << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Space on Button3") << 3 << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+Return on Button3")
            << 3 << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    }
    void EnterPressesTheFocusedButton() {
        QFETCH(int, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressed);
        Window->AppendFile(PathOf("a.mp4"));
        QPushButton* target =
            QList<QPushButton*>{Window->Button1, Window->Button2, Window->Button3}[button - 1];
        QSignalSpy clicks(target, &QPushButton::clicked);
        target->setFocus();
        QTest::keyClick(target, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(clicks.count(), pressed ? 1 : 0);
        // What each button does, to show the press was a real one.
        const int expectedDialogs = pressed && button == 1 ? 1 : 0;
        const int expectedMessages = pressed && button == 2 ? 1 : 0;
        const int expectedEntries = pressed && button == 3 ? 0 : 1;
        QCOMPARE(Catcher->FileDialogsShown, expectedDialogs);
        QCOMPARE(Catcher->Messages.size(), expectedMessages);
        QCOMPARE(Window->ListBox1->count(), expectedEntries);
    }

    // A message box is wide enough for its title bar to show the title in
    // full, however short its text.
    void MessageShowsItsWholeTitle() {
        const QString title = QStringLiteral("a title far longer than the message text");
        QGuiApplication::setApplicationDisplayName(title);
        Window->AppendFile(PathOf("a.mp4"));
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        QGuiApplication::setApplicationDisplayName(QString());
        QCOMPARE(Catcher->Messages.size(), 1);
        QCOMPARE(Catcher->Messages.first().Title, title);
        QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        titleFont.setBold(true);
        QVERIFY2(Catcher->Messages.first().Geometry.width() >
                     QFontMetrics(titleFont).horizontalAdvance(title),
                 qPrintable(QString::number(Catcher->Messages.first().Geometry.width())));
    }

    // A second start while a join runs is refused and leaves that join alone.
    void StartWhileJoiningIsRefused() {
        const QByteArray a = MakeFile("a.mp4", 3 * BlockSize);
        const QByteArray b = MakeFile("b.mp4", 100);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        bool unchanged = false;
        BetweenTicks(1, [&] {
            QTest::mouseClick(Window->Button2, Qt::LeftButton);
            unchanged = Window->Edit1->text() == PathOf("out.mp4") &&
                        Window->Label3->text() == QString::fromUtf8(Expected::Joining) &&
                        Window->ListBox1->count() == 2 && Window->Job->Running();
        });
        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QCOMPARE(Catcher->Texts(),
                 QStringList({QString::fromUtf8(Expected::Joining), QString::fromUtf8(Expected::Complete)}));
        QCOMPARE(Catcher->FileDialogsShown, 1);
        QVERIFY(unchanged);
        QCOMPARE(ReadBytes(PathOf("out.mp4")), ExpectedOutput({a, b}));
    }

    // A refusal left up until the join ends is closed by the window before
    // the end message shows, not left behind it.
    void StaleRefusalClosesBeforeTheEnd() {
        MakeFile("a.mp4", 3 * BlockSize);
        MakeFile("b.mp4", 100);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        Catcher->LeftUp = QString::fromUtf8(Expected::Joining);
        bool refusalGoneAtEnd = false;
        Catcher->OnShown = [&] {
            const QPointer<QMessageBox> refusal = Catcher->Messages.first().Box;
            if (Catcher->Messages.size() != 2)
                return;
            refusalGoneAtEnd = refusal.isNull() || !refusal->isVisible();
            // A box left behind would hold the test until its time limit.
            if (!refusalGoneAtEnd)
                QTimer::singleShot(0, refusal, [refusal] { refusal->done(QMessageBox::Accepted); });
        };
        // The join goes on under the box, which the click's own loop runs.
        BetweenTicks(1, [&] {
            ReleaseJoin();
            QTest::mouseClick(Window->Button2, Qt::LeftButton);
        });
        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QCOMPARE(Catcher->Texts(),
                 QStringList({QString::fromUtf8(Expected::Joining), QString::fromUtf8(Expected::Complete)}));
        QVERIFY(refusalGoneAtEnd);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // An output that names a listed input is refused with a message before
    // anything is created.
    void OutputNamingAnInputIsRefused() {
        const QByteArray a = MakeFile("a.mp4", 5000);
        MakeFile("b.mp4", 100);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        Window->Edit1->setText("typed by hand");

        StartJoin(PathOf("a.mp4"));
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::OutputIsInput)));
        QCOMPARE(Window->Edit1->text(), QStringLiteral("typed by hand"));
        QCOMPARE(Window->Label3->text(), QString());
        QCOMPARE(Window->ListBox1->count(), 2);
        QVERIFY(!Window->Timer1->isActive());
        QVERIFY(!Window->Job->Running());
        QCOMPARE(ReadBytes(PathOf("a.mp4")), a);
    }

    // The window's file layer reaches the join: a failed write is reported
    // at the end, with the bar short of full.
    void FailuresReportedAtTheEnd_data() {
        QTest::addColumn<int>("failRead");
        QTest::addColumn<int>("failWrite");
        QTest::addColumn<QString>("message");
        QTest::newRow("write fails") << 0 << 2 << Expected::WriteFailed;
        QTest::newRow("read fails") << 2 << 0 << Expected::ReadFailed;
    }
    void FailuresReportedAtTheEnd() {
        QFETCH(int, failRead);
        QFETCH(int, failWrite);
        QFETCH(QString, message);
        Files->FailRead = failRead;
        Files->FailWrite = failWrite;
        MakeFile("a.mp4", 2 * BlockSize + 1);
        MakeFile("b.mp4", 100);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        int progressAtMessage = -1;
        Catcher->OnShown = [&] { progressAtMessage = Window->ProgressBar1->value(); };
        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QCOMPARE(Catcher->Texts(), QStringList(message));
        QVERIFY(progressAtMessage >= 0 && progressAtMessage < Window->ProgressBar1->maximum());
        QCOMPARE(Window->Label3->text(), QString());
        QVERIFY(!Window->Timer1->isActive());
    }

    // An output that the path no longer names at the end outranks every
    // other report, a failed write included.
    void LostOutputReportedAtTheEnd() {
        Files->OutputGone = true;
        Files->FailWrite = 2;
        MakeFile("a.mp4", 2 * BlockSize + 1);
        MakeFile("b.mp4", 100);
        Window->AppendFile(PathOf("a.mp4"));
        Window->AppendFile(PathOf("b.mp4"));
        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::OutputLost)));
        QVERIFY(!Window->Timer1->isActive());
    }

    // Several files dropped at once join the list in natural name order;
    // folders and remote links are left out.
    void DroppedFilesAreAppended() {
        for (const char* name : {"seg10.mp4", "seg2.mp4", "seg1.mp4", "x3.mp4", "x1.mp4", "x2.mp4"})
            MakeFile(name, 10);
        QVERIFY(QDir(Dir->path()).mkdir("folder"));
        Window->AppendFile(PathOf("first.mp4"));
        SendDrop(Window.get(),
                 {QUrl::fromLocalFile(PathOf("seg10.mp4")), QUrl::fromLocalFile(PathOf("folder")),
                  QUrl::fromLocalFile(PathOf("seg2.mp4")), QUrl("https://example.invalid/a.mp4"),
                  QUrl::fromLocalFile(PathOf("seg1.mp4"))});
        // Over the list itself a file drop is the same append, not a move.
        SendDrop(Window->ListBox1->viewport(),
                 {QUrl::fromLocalFile(PathOf("x3.mp4")), QUrl::fromLocalFile(PathOf("x1.mp4"))});
        // Over the edit box too; the path is not typed into it.
        SendDrop(Window->Edit1, {QUrl::fromLocalFile(PathOf("x2.mp4"))});
        QCOMPARE(Window->Edit1->text(), QString());
        QStringList listed;
        for (int i = 0; i < Window->ListBox1->count(); ++i)
            listed << QFileInfo(Window->ListBox1->item(i)->text()).fileName();
        QCOMPARE(listed, QStringList({"first.mp4", "seg1.mp4", "seg2.mp4", "seg10.mp4", "x1.mp4", "x3.mp4",
                                      "x2.mp4"}));

        QMimeData text;
        text.setText("not a file");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    // A dropped folder stands for its *.mp4 files (any case, hidden ones
    // left out, not recursive) in its place; side files beside segments are
    // left out, and a drop without any segment takes every file.
    void DroppedFolderAndSideFiles() {
        for (const char* name : {"seg1.mp4", "seg1.jpg", "seg1.THM", "seg2.mp4", "d/.hidden.mp4", "d/B.MP4",
                                 "d/a.mp4", "d/notes.txt", "d/sub/c.mp4"}) {
            QVERIFY(QDir(Dir->path()).mkpath(QFileInfo(PathOf(name)).path()));
            MakeFile(name, 10);
        }
        const auto listed = [this] {
            QStringList names;
            for (int i = 0; i < Window->ListBox1->count(); ++i)
                names << QDir(Dir->path()).relativeFilePath(Window->ListBox1->item(i)->text());
            return names;
        };
        SendDrop(Window.get(),
                 {QUrl::fromLocalFile(PathOf("seg2.mp4")), QUrl::fromLocalFile(PathOf("seg1.THM")),
                  QUrl::fromLocalFile(PathOf("d")), QUrl::fromLocalFile(PathOf("seg1.jpg")),
                  QUrl::fromLocalFile(PathOf("seg1.mp4"))});
        QCOMPARE(listed(), QStringList({"d/a.mp4", "d/B.MP4", "seg1.mp4", "seg2.mp4"}));
        QTest::mouseClick(Window->Button3, Qt::LeftButton);
        SendDrop(Window.get(),
                 {QUrl::fromLocalFile(PathOf("seg1.THM")), QUrl::fromLocalFile(PathOf("seg1.jpg"))});
        QCOMPARE(listed(), QStringList({"seg1.jpg", "seg1.THM"}));
    }

    // A drop larger than one chunk goes in through the event loop, whole and
    // in order.
    void LargeDropArrivesWhole() {
        const int count = static_cast<int>(2 * TMainForm::DropChunk + 1);
        QList<QUrl> urls;
        for (int i = count; i > 0; --i)
            urls << QUrl::fromLocalFile(PathOf(QStringLiteral("seg%1.mp4").arg(i)));
        SendDrop(Window.get(), urls);
        QVERIFY(Window->ListBox1->count() < count);
        QTRY_COMPARE_WITH_TIMEOUT(Window->ListBox1->count(), count, WaitLimitMs);
        QCOMPARE(QFileInfo(Window->ListBox1->item(count - 1)->text()).fileName(),
                 QStringLiteral("seg%1.mp4").arg(count));
    }

    // A name in GBK bytes, as unpacked from an archive made on a Chinese
    // Windows, dropped as a file manager sends it: the list shows what it can
    // of the name, and the join reads the file by its own bytes.
    void NonUtf8NameDroppedIsJoinedByteExact() {
#ifdef Q_OS_WIN
        QSKIP("file names are UTF-16 on Windows");
#endif
        const QByteArray gbkName("\xc2\xbc\xcf\xf1"
                                 "1.mp4"); // "录像1.mp4" in GBK
        const QByteArray gbkPath = QFile::encodeName(Dir->path()) + '/' + gbkName;
        const QByteArray a = PatternBytes(BlockSize + 100, 1);
        // A name QTemporaryDir cannot spell, so it is removed here.
        const auto remove = qScopeGuard([&] { std::remove(gbkPath.constData()); });
        {
            std::ofstream out(gbkPath.toStdString(), std::ios::binary);
            out.write(a.constData(), a.size());
        }
        const QByteArray b = MakeFile("b.mp4", 300);
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), "file://" + gbkPath.toPercentEncoding("/") + "\r\n" +
                                                          QUrl::fromLocalFile(PathOf("b.mp4")).toEncoded() +
                                                          "\r\n");
        SendDrop(Window.get(), data);
        QCOMPARE(Window->ListBox1->count(), 2);
        // Natural order puts the name's high bytes after "b".
        QVERIFY(Window->ListBox1->item(1)->text().contains(QChar::ReplacementCharacter));

        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(PathOf("out.mp4")), b + a.mid(40));
    }

    // Delete and moving entries work while idle, never while a join reads
    // the list.
    // Ctrl+Down and a drag within the list reorder it through the form, as
    // in the Windows window; the list does not move entries by itself.
    void ReorderingGoesThroughTheForm() {
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            Window->AppendFile(PathOf(name));
        auto items = [this] {
            QStringList texts;
            for (int i = 0; i < Window->ListBox1->count(); ++i)
                texts << QFileInfo(Window->ListBox1->item(i)->text()).fileName();
            return texts;
        };
        Window->ListBox1->setFocus();
        Window->ListBox1->setCurrentRow(0);
        QTest::keyClick(Window->ListBox1, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(items(), QStringList({"b.mp4", "a.mp4", "c.mp4"}));
        QCOMPARE(Window->ListBox1->currentRow(), 1);
        QTest::keyClick(Window->ListBox1, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(items(), QStringList({"b.mp4", "a.mp4", "c.mp4"}));

        // Dragged onto an entry it takes its place; below the last, the end.
        QAbstractItemModel* model = Window->ListBox1->model();
        const auto dragTo = [&](int From, QPoint At) {
            const std::unique_ptr<QMimeData> data(model->mimeData({model->index(From, 0)}));
            QDragEnterEvent enter(At, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Window->ListBox1->viewport(), &enter);
            QDropEvent drop(At, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Window->ListBox1->viewport(), &drop);
        };
        const QRect last = Window->ListBox1->visualItemRect(Window->ListBox1->item(2));
        dragTo(1, last.center());
        QCOMPARE(items(), QStringList({"b.mp4", "c.mp4", "a.mp4"}));
        dragTo(0, last.center() + QPoint(0, 2 * last.height()));
        QCOMPARE(items(), QStringList({"c.mp4", "a.mp4", "b.mp4"}));
        QCOMPARE(Window->ListBox1->count(), 3);
    }

    void ListEditingOnlyWhileIdle() {
        const QByteArray a = MakeFile("a.mp4", 3 * BlockSize);
        const QByteArray b = MakeFile("b.mp4", 100);
        const QByteArray c = MakeFile("c.mp4", 200);
        for (const char* name : {"a.mp4", "x.mp4", "b.mp4", "c.mp4"})
            Window->AppendFile(PathOf(name));
        QCOMPARE(Window->ListBox1->dragDropMode(), QAbstractItemView::InternalMove);
        QVERIFY(Window->ListBox1->dragEnabled());
        Window->ListBox1->setFocus();
        Window->ListBox1->setCurrentRow(1);
        QTest::keyClick(Window->ListBox1, Qt::Key_Delete);
        QCOMPARE(Window->ListBox1->count(), 3);
        QCOMPARE(Window->ListBox1->item(1)->text(), PathOf("b.mp4"));

        int countAfterDelete = -1;
        QAbstractItemView::DragDropMode modeWhileJoining = QAbstractItemView::InternalMove;
        OnTick = [&](int Tick) {
            if (Tick != 1)
                return;
            modeWhileJoining = Window->ListBox1->dragDropMode();
            Window->ListBox1->setFocus();
            Window->ListBox1->setCurrentRow(2);
            QTest::keyClick(Window->ListBox1, Qt::Key_Delete);
            countAfterDelete = Window->ListBox1->count();
        };
        StartJoin(PathOf("out.mp4"));
        WaitForEnd();
        QCOMPARE(countAfterDelete, 3);
        QCOMPARE(modeWhileJoining, QAbstractItemView::NoDragDrop);
        QCOMPARE(ReadBytes(PathOf("out.mp4")), ExpectedOutput({a, b, c}));
        QCOMPARE(Window->ListBox1->dragDropMode(), QAbstractItemView::InternalMove);
    }
};

QTEST_MAIN(TWindowCommandsTest)
#include "window_commands_test.moc"
