// The scenario table every window must pass, run against the Qt window on
// the offscreen platform; tests/win32 runs the same table against the Win32
// window under Wine.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>
#include <memory>

#include "scenarios.h"
#include "window_test_support.h"

namespace {

// The Qt window as a user drives it: its buttons clicked, its keys pressed,
// its dialogs answered, and what it shows read off its widgets.
class TQtDriver : public TWindowDriver {
public:
    // The dock and the fault files go into the window's constructor, so both must exist first;
    // members are initialised in the order they are declared, not as listed here.
    TQtDriver() : Dock(new TRecordedDock), Window(std::make_unique<TFrmMain>(nullptr, Faults, Dock)) {
        Window->show();
        Window->activateWindow();
        Shown = QTest::qWaitForWindowExposed(Window.get(), WaitLimitMs) &&
                QTest::qWaitForWindowActive(Window.get(), WaitLimitMs);
        // Notes the window's state when a message comes up: the bar's value, or -1 while it is
        // hidden, and whether the join's timer is still running.
        Catcher.OnShown = [this] {
            At.push_back(
                ShownAtMessage(Window->ProgressBar1->isVisible() ? Window->ProgressBar1->value() : -1,
                               Window->Timer1->isActive()));
        };
    }
    bool Shown = false;

    TFaultFiles& Files() override { return Faults; }
    std::string PathOf(const std::string& Name) override {
        return QDir::toNativeSeparators(Dir.filePath(QString::fromStdString(Name))).toStdString();
    }
    void AddByDialog(const std::string& Path) override {
        AnswerFileDialog(QString::fromStdString(Path));
        QTest::mouseClick(Window->Button1, Qt::LeftButton);
        FrontAgain();
    }
    // Sends the enter before the drop, as a real drag does. sendEvent delivers at once and takes
    // no ownership, so the events and their data can live on the stack.
    void Drop(const std::vector<std::string>& Paths) override {
        QList<QUrl> urls;
        for (const std::string& path : Paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = Window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &drop);
    }
    void PressDelete(int Index) override { PressOnList(Index, Qt::Key_Delete, Qt::NoModifier); }
    void PressCtrlDown(int Index) override { PressOnList(Index, Qt::Key_Down, Qt::ControlModifier); }
    void PressDeleteAgain() override {
        Window->ListBox1->setFocus();
        QTest::keyClick(Window->ListBox1, Qt::Key_Delete);
    }
    void TypeOutput(const std::string& Text) override {
        Window->Edit1->setText(QString::fromStdString(Text));
    }
    // An empty Output arranges no answer, for a start that should not reach the save dialog.
    void PressStart(const std::string& Output) override {
        if (!Output.empty())
            AnswerFileDialog(QString::fromStdString(Output));
        QTest::mouseClick(Window->Button2, Qt::LeftButton);
        FrontAgain();
    }
    void PressClear() override { QTest::mouseClick(Window->Button3, Qt::LeftButton); }
    // Window is null from here on, so the methods that read its widgets must not be called
    // afterwards.
    void CloseWindow() override {
        Window->close();
        Window.reset();
    }
    void PutBehind() override {
        Other = std::make_unique<QWidget>();
        Other->show();
        Other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Other.get(), WaitLimitMs));
    }
    // With the timer stopped the join makes no step of its own; Held tells RunToEnd that it has to
    // start the timer again.
    void HoldJoin() override {
        Held = true;
        Window->Timer1->stop();
    }
    void ReleaseJoin() override {
        Held = false;
        Window->Timer1->start();
    }
    // Runs the timer's handler by hand, so the join stops at the first step that reaches Bytes,
    // possibly beyond it: with steps ending at 100 and 200 and Bytes at 150, two steps run and 200
    // are written. Returns false if the join ended first.
    bool RunUntilWritten(int64_t Bytes) override {
        HoldJoin();
        while (Window->Job->Running() && Window->Job->BytesWritten < Bytes)
            Window->Timer1Timer();
        Held = Window->Job->Running();
        return Held;
    }
    bool RunToEnd() override {
        if (Held)
            ReleaseJoin();
        // The job can be over while its closing message is still up, so both must be gone. False
        // means the time ran out.
        return QTest::qWaitFor(
            [&] { return !Window->Job->Running() && QApplication::activeModalWidget() == nullptr; },
            WaitLimitMs);
    }
    std::vector<std::string> Entries() override {
        std::vector<std::string> entries;
        for (int i = 0; i < Window->ListBox1->count(); ++i)
            entries.push_back(Window->ListBox1->item(i)->text().toStdString());
        return entries;
    }
    std::vector<std::string> Messages() override {
        std::vector<std::string> texts;
        for (const QString& text : Catcher.Texts())
            texts.push_back(text.toStdString());
        return texts;
    }
    std::string Status() override { return Window->Label3->text().toStdString(); }
    std::string OutputText() override { return Window->Edit1->text().toStdString(); }
    bool Joining() override { return Window->ProgressBar1->isVisible(); }
    // Goes by the selection, not the current row: a list can have a current row with nothing
    // selected, which gives -1 here.
    int Selected() override {
        const QList<QListWidgetItem*> selected = Window->ListBox1->selectedItems();
        return selected.isEmpty() ? -1 : Window->ListBox1->row(selected.first());
    }
    std::vector<std::string> AtMessages() override { return At; }
    bool ShownFailed() override { return Dock->Failed; }
    bool AskedForAttention() override { return Dock->Attentions > 0; }

private:
    // Destroyed in reverse order: the window goes before the catcher, fault files and folder it
    // may still use.
    QTemporaryDir Dir;
    TFaultFiles Faults;
    TMessageCatcher Catcher;
    std::vector<std::string> At;
    TRecordedDock* Dock; // the window's
    std::unique_ptr<TFrmMain> Window;
    bool Held = false; // the join's timer stopped by the scenario
    std::unique_ptr<QWidget> Other;

    // The window back in front once its dialogs are gone, as a window
    // manager puts it, which the offscreen platform does not.
    void FrontAgain() {
        // Another window of this program that is active, such as the one from PutBehind or an open
        // message, stays in front.
        if (QApplication::activeWindow() == nullptr)
            Window->activateWindow();
    }
    void PressOnList(int Index, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
        Window->ListBox1->setFocus();
        Window->ListBox1->setCurrentRow(Index);
        QTest::keyClick(Window->ListBox1, Key, Modifiers);
    }
};

} // namespace

class TScenarioTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
    }

    // Qt Test pairs this with EveryScenario by name and runs that once per row, so a failure is
    // reported under the scenario's own name.
    void EveryScenario_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < std::size(Scenarios); ++i)
            QTest::newRow(Scenarios[i].Name) << static_cast<int>(i);
    }
    // Each row gets a new driver, with its own folder, window and faults, so the files and entries
    // of one scenario are not seen by the next.
    void EveryScenario() {
        QFETCH(int, index);
        TQtDriver window;
        QVERIFY(window.Shown);
        TFindings findings;
        Scenarios[index].Run(window, findings);
        QStringList lines;
        for (const std::string& line : findings.Lines)
            lines << QString::fromStdString(line);
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TScenarioTest)
#include "scenario_test.moc"
