// Files named on the program's command line, as a file manager's "Open with"
// passes them, go into the real window's list as a drop of the same files
// does, and join like any other entries.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "expected_texts.h"
#include "window_test_support.h"

namespace {

// The role under which the window keeps a name that is not UTF-8.
constexpr int PathBytesRole = Qt::UserRole + 1;

// What an entry stands for: its text, and its bytes where they differ.
QStringList Entries(const TFrmMain& Window) {
    QStringList entries;
    for (int i = 0; i < Window.ListBox1->count(); ++i) {
        const QListWidgetItem* item = Window.ListBox1->item(i);
        entries << item->text() + " | " +
                       QString::fromLatin1(item->data(PathBytesRole).toByteArray().toHex());
    }
    return entries;
}

// The drop a file manager sends for these absolute paths, name bytes and all.
void DropPaths(TFrmMain& Window, const QList<QByteArray>& Paths) {
    QByteArray uris;
    for (const QByteArray& path : Paths)
        uris += "file://" + path.toPercentEncoding("/") + "\r\n";
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uris);
    const QPoint at = Window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window, &drop);
    QVERIFY(drop.isAccepted());
}

// Hands the window the arguments after the program's name, as main has them
// after Qt's own options.
void PassArguments(TFrmMain& Window, const QList<QByteArray>& Arguments) {
    std::vector<std::string> arguments;
    for (const QByteArray& argument : Arguments)
        arguments.push_back(argument.toStdString());
    Window.AddFileArguments(arguments);
}

} // namespace

class TWindowArgumentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TMessageCatcher> Catcher;
    QString StartDir;

    QByteArray PathOf(const QByteArray& Name) const { return QFile::encodeName(Dir->path()) + '/' + Name; }

    QByteArray MakeFile(const QByteArray& Name, qint64 Size) {
        const QByteArray bytes = PatternBytes(Size, static_cast<quint32>(qHash(Name)));
        std::ofstream out(PathOf(Name).toStdString(), std::ios::binary);
        out.write(bytes.constData(), bytes.size());
        return bytes;
    }

    std::unique_ptr<TFrmMain> NewWindow() {
        auto window = std::make_unique<TFrmMain>();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get(), WaitLimitMs))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase() {
        QApplication::setApplicationName(ApplicationTitle(QApplication::applicationFilePath()));
    }

    // Relative names are taken from the working folder, as a shell gives them.
    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        Catcher = std::make_unique<TMessageCatcher>();
        StartDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Dir->path()));
    }

    void cleanup() {
        QDir::setCurrent(StartDir);
        Catcher.reset();
        Dir.reset();
    }

    // Relative, dotted and doubled-separator spellings, a folder and one of
    // its files (listed once), a side file, a name that is not UTF-8 and one
    // that does not exist give the list a drop of the same files gives; "--"
    // only ends the options, and a name after it that looks like one is a
    // file.
    void ArgumentsAreTakenAsTheirDrop() {
#ifdef Q_OS_WIN
        QSKIP("the window takes Windows arguments from the wide command line");
#endif
        const QByteArray gbkName("\xc2\xbc\xcf\xf1"
                                 "3.mp4"); // "录像3.mp4" in GBK
        const auto removeGbk = qScopeGuard([&] { std::remove(PathOf(gbkName).constData()); });
        for (const QByteArray& name :
             {QByteArray("seg10.mp4"), QByteArray("seg2.mp4"), QByteArray("seg1.mp4"), QByteArray("seg1.jpg"),
              QByteArray("-x.mp4"), gbkName})
            MakeFile(name, 100);
        QVERIFY(QDir(Dir->path()).mkpath("folder"));
        MakeFile("folder/inner.mp4", 100);

        const std::unique_ptr<TFrmMain> opened = NewWindow();
        QVERIFY(opened != nullptr);
        PassArguments(*opened,
                      {"seg10.mp4", "./seg2.mp4", PathOf("seg1.mp4").replace('/', "//"), "", "folder/",
                       "folder/inner.mp4", "seg1.jpg", "--", gbkName, "-x.mp4", "gone.mp4"});
        const std::unique_ptr<TFrmMain> dropped = NewWindow();
        QVERIFY(dropped != nullptr);
        DropPaths(*dropped, {PathOf("seg10.mp4"), PathOf("seg2.mp4"), PathOf("seg1.mp4"), PathOf("folder"),
                             PathOf("folder/inner.mp4"), PathOf("seg1.jpg"), PathOf(gbkName),
                             PathOf("-x.mp4"), PathOf("gone.mp4")});

        QVERIFY(opened->ListBox1->count() >= 3);
        QCOMPARE(Entries(*opened), Entries(*dropped));
        // Absolute, in natural order, no "." step or doubled separator left.
        QStringList texts;
        for (int i = 0; i < opened->ListBox1->count(); ++i)
            texts << opened->ListBox1->item(i)->text();
        for (const QString& text : texts) {
            QVERIFY2(text.startsWith(Dir->path() + '/'), qPrintable(text));
            QVERIFY2(!text.contains("/./") && !text.contains("//"), qPrintable(text));
        }
        const qsizetype seg1 = texts.indexOf(QFile::decodeName(PathOf("seg1.mp4")));
        const qsizetype seg2 = texts.indexOf(QFile::decodeName(PathOf("seg2.mp4")));
        const qsizetype seg10 = texts.indexOf(QFile::decodeName(PathOf("seg10.mp4")));
        QVERIFY(seg1 >= 0 && seg1 < seg2 && seg2 < seg10);
        QCOMPARE(texts.count(QFile::decodeName(PathOf("folder/inner.mp4"))), 1);
        QVERIFY(texts.contains(QFile::decodeName(PathOf("-x.mp4"))));
        QVERIFY(!texts.contains(QFile::decodeName(PathOf("--"))));
        QVERIFY(Catcher->Messages.isEmpty());
    }

    // Only the file system knows where ".." leads when a link is on the way,
    // so it stays in the path.
    void DotDotIsLeftToTheFileSystem() {
        QVERIFY(QDir(Dir->path()).mkpath("sub"));
        const std::unique_ptr<TFrmMain> window = NewWindow();
        QVERIFY(window != nullptr);
        PassArguments(*window, {"sub/../a.mp4"});
        QCOMPARE(Entries(*window), QStringList(QFile::decodeName(PathOf("sub/../a.mp4")) + " | "));
    }

    // Opened in any order, the files join in natural order to a byte-exact
    // output through the window's own start, dialog and timer.
    void OpenedFilesJoin() {
        const QByteArray a = MakeFile("rec1.mp4", BlockSize + 300);
        const QByteArray b = MakeFile("rec2.mp4", 500);
        const QByteArray c = MakeFile("rec10.mp4", 200);
        const std::unique_ptr<TFrmMain> window = NewWindow();
        QVERIFY(window != nullptr);
        PassArguments(*window, {"rec10.mp4", PathOf("rec1.mp4"), "rec2.mp4"});
        QCOMPARE(window->ListBox1->count(), 3);

        AnswerFileDialog(QFile::decodeName(PathOf("out.mp4")));
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        QVERIFY(window->Timer1->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!window->Job->Running() && window->ListBox1->count() == 0 &&
                                     QApplication::activeModalWidget() == nullptr,
                                 WaitLimitMs);
        QCOMPARE(Catcher->Texts(), QStringList(QString::fromUtf8(Expected::Complete)));
        QCOMPARE(ReadBytes(QFile::decodeName(PathOf("out.mp4"))), a + b.mid(40) + c.mid(40));
    }
};

QTEST_MAIN(TWindowArgumentsTest)
#include "window_arguments_test.moc"
