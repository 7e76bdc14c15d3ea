// The window as it opens: texts, places, window settings, the dialogs'
// settings, and the title rule.
#include <QAccessible>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>

#include "layout.h"
#include "window_test_support.h"

namespace {

// Left, Top, Width and Height go straight into QRect, which takes a size and not a far corner, so
// a control's geometry() can be compared with a layout entry in one step.
QRect RectOf(const TPlace& Place) {
    return QRect(Place.Left, Place.Top, Place.Width, Place.Height);
}

} // namespace

// QTest runs each private slot as a test of its own, and each slot that needs a window builds a
// fresh TFrmMain on its stack, so entries or sizes from one test cannot reach the next. A slot
// whose name ends in _data only fills the table for the slot it is named after.
class TWindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Nothing is clicked or typed before these checks, so they pin down what the constructor and
    // the first show leave behind.
    void StartState() {
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));

        QCOMPARE(window.windowTitle(), QStringLiteral("FrmMain"));
        QCOMPARE(window.ListBox1->count(), 0);
        QCOMPARE(window.Edit1->text(), QString());
        QCOMPARE(window.Label3->text(), QString());
        QCOMPARE(window.Label1->text(),
                 QStringLiteral("请注意打开要合并文件的顺序, \r\n要合并的文件只能是连续录像的文件, "
                                "\r\n否则合并后的文件播放时时间长度不对"));
        QCOMPARE(window.Label2->text(), QStringLiteral("保存文件名"));
        QCOMPARE(window.Button1->text(), QStringLiteral("打开要合并的文件"));
        QCOMPARE(window.Button2->text(), QStringLiteral("开始合并"));
        QCOMPARE(window.Button3->text(), QStringLiteral("清空文件列表"));
        // The timer is already set to its 50 ms precise interval, yet it must not tick before a
        // join starts.
        QVERIFY(!window.Timer1->isActive());
        QCOMPARE(window.Timer1->interval(), 50);
        QCOMPARE(window.Timer1->timerType(), Qt::PreciseTimer);
        // A child of a hidden window is never visible, so this check tells something only because
        // the window has been shown above.
        QVERIFY(!window.ProgressBar1->isVisible());
        QVERIFY(!window.Job->Running());
        QVERIFY(window.Edit1->isEnabled() && !window.Edit1->isReadOnly());

        // The offscreen platform draws no frame, so the outer rectangle is the
        // window's own.
        QCOMPARE(window.frameGeometry(), RectOf(Layout::Form));
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(window.minimumSize() != window.maximumSize()); // still resizable
    }

    void ControlsKeepTheirPlaceOnResize() {
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        const QList<QPair<QWidget*, TPlace>> expected = {
            {window.ListBox1, Layout::ListBox1},
            {window.Button1, Layout::Button1},
            {window.Button2, Layout::Button2},
            {window.Edit1, Layout::Edit1},
            {window.Button3, Layout::Button3},
            {window.Label1, Layout::Label1},
            {window.Label2, Layout::Label2},
            {window.Label3, Layout::Label3},
            {window.ProgressBar1, Layout::ProgressBar1},
        };
        // The smallest size still shows every control whole.
        QCOMPARE(window.minimumSize(), QSize(593, 379));
        // The layout's own size comes first, then a larger one, then the smallest. The controls
        // must neither stretch at 900 x 700 nor be squeezed at 593 x 379, so the expected places
        // are the same for all three.
        for (const QSize size : {QSize(611, 414), QSize(900, 700), QSize(593, 379)}) {
            window.resize(size);
            // A resize may take effect only after events are handled, so the size is polled before
            // the controls are measured.
            QTRY_COMPARE_WITH_TIMEOUT(window.size(), size, WaitLimitMs);
            for (const auto& [control, place] : expected)
                QCOMPARE(control->geometry(), RectOf(place));
        }
    }

    // The focus chain is a ring through the window's widgets, so following it from ListBox1 until
    // it comes back gives the whole tab order. The window need not be shown for this.
    void TabOrderAndFocus() {
        TFrmMain window;
        const QList<QWidget*> expected = {window.ListBox1, window.Button1, window.Button2, window.Edit1,
                                          window.Button3};
        QList<QWidget*> chain;
        QWidget* widget = window.ListBox1;
        // The test stands at the end of the loop because the walk starts on the very widget that
        // ends it; a plain while loop would stop before the first step.
        do {
            // The ring also holds widgets that Tab passes over. The policy is a set of bits:
            // Qt::StrongFocus contains Qt::TabFocus and is kept, while Qt::ClickFocus or
            // Qt::NoFocus gives zero here and is left out.
            if (widget->focusPolicy() & Qt::TabFocus)
                chain << widget;
            widget = widget->nextInFocusChain();
        } while (widget != window.ListBox1);
        QCOMPARE(chain, expected);
        for (QLabel* label : {window.Label1, window.Label2, window.Label3})
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }

    void ListBoxAndLabels() {
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        QCOMPARE(window.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!window.ListBox1->isSortingEnabled());
        // Added against alphabetical order on purpose: if the list sorted its entries, "/a.mp4"
        // would come first and the check on item 0 would fail.
        window.AppendFile(QStringLiteral("/b.mp4"));
        window.AppendFile(QStringLiteral("/a.mp4"));
        QCOMPARE(window.ListBox1->item(0)->text(), QStringLiteral("/b.mp4"));
        QCOMPARE(window.ListBox1->visualItemRect(window.ListBox1->item(0)).height(), 13);
        for (QLabel* label : {window.Label1, window.Label2, window.Label3}) {
            QVERIFY(!label->wordWrap());
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        }
    }

    // "MS Sans Serif" first, and a fallback that holds the Chinese glyphs is
    // installed, so the texts render on a machine without Windows fonts.
    void FontCarriesTheChineseTexts() {
        TFrmMain window;
        const QFont font = window.Label1->font();
        // value(0) gives an empty string for an empty list, so a font without families fails the
        // comparison instead of stopping the program.
        QCOMPARE(font.families().value(0), QStringLiteral("MS Sans Serif"));
        QCOMPARE(font.pixelSize(), 11);
        const QStringList installed = QFontDatabase::families();
        const QStringList families = font.families();
        // One family is enough, but it must be both named by the label's font and installed here,
        // since a name that is only listed draws nothing.
        QVERIFY(std::any_of(families.begin(), families.end(), [&](const QString& family) {
            return installed.contains(family) &&
                   QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
        }));
        const QFontMetrics metrics(font);
        // Label1's text contains line breaks, which have no glyph to look for, so white space is
        // skipped.
        for (const QChar c : window.Label1->text() + window.Button1->text() + window.Label2->text())
            QVERIFY(c.isSpace() || metrics.inFont(c));
    }

    // Each dialog is made for its one use, with the layout's settings, and
    // released after; none exists while the window idles.
    void DialogSettings() {
        TFrmMain window;
        QVERIFY(window.findChildren<QFileDialog*>().isEmpty());
        QVERIFY(window.OpenDialog1 == nullptr && window.SaveDialog1 == nullptr);
        // A failed QCOMPARE inside the lambda returns from the lambda alone. The flag is set on
        // its last line, so it stays false if a check stopped early or the dialog never came up.
        bool openChecked = false;
        // The answer is set up before the click, because the click comes back only when the dialog
        // is done.
        AnswerFileDialog(QString(), [&](QFileDialog* Dialog) {
            QCOMPARE(window.OpenDialog1, Dialog);
            // The platform's own dialog where the desktop offers one.
            QVERIFY(!Dialog->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(Dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(Dialog->fileMode(), QFileDialog::AnyFile);
            QCOMPARE(Dialog->nameFilters(),
                     QStringList({QStringLiteral("Mp4 Files (*.mp4)"), QStringLiteral("All Files (*.*)")}));
            QCOMPARE(Dialog->selectedNameFilter(), QStringLiteral("Mp4 Files (*.mp4)"));
            QVERIFY(Dialog->isSizeGripEnabled());
            openChecked = true;
        });
        window.Button1->click();
        QVERIFY(openChecked);
        QVERIFY(window.OpenDialog1 == nullptr);
        // The window's pointer must be null as soon as the click returns, but the dialog object
        // itself may go a little later, so its end is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(window.findChildren<QFileDialog*>().isEmpty(), WaitLimitMs);

        // With too few entries Button2 shows a message instead of the save dialog, so two are
        // added first. The files need not exist for the dialog to open.
        window.AppendFile(QStringLiteral("a.mp4"));
        window.AppendFile(QStringLiteral("b.mp4"));
        bool saveChecked = false;
        AnswerFileDialog(QString(), [&](QFileDialog* Dialog) {
            QCOMPARE(window.SaveDialog1, Dialog);
            QVERIFY(!Dialog->testOption(QFileDialog::DontUseNativeDialog));
            // With this option Qt's dialog does not ask about an existing file by itself.
            QVERIFY(Dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(Dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(Dialog->nameFilters(), QStringList({QStringLiteral("*.mp4")}));
            // With no default suffix Qt's dialog adds no extension to a typed name.
            QCOMPARE(Dialog->defaultSuffix(), QString());
            saveChecked = true;
        });
        window.Button2->click();
        QVERIFY(saveChecked);
        QVERIFY(window.SaveDialog1 == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(window.findChildren<QFileDialog*>().isEmpty(), WaitLimitMs);
    }

    // The list, the edit box and the progress bar are named for screen
    // readers; "保存文件名" labels the edit box.
    void AccessibleNames() {
        TFrmMain window;
        QCOMPARE(window.Label2->buddy(), window.Edit1);
        const QList<QPair<QWidget*, QString>> expected = {
            {window.ListBox1, QStringLiteral("要合并的文件")},
            {window.Edit1, QStringLiteral("保存文件名")},
            {window.ProgressBar1, QStringLiteral("合并进度")},
        };
        for (const auto& [control, name] : expected) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->text(QAccessible::Name), name);
        }
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(window.Edit1);
        bool labelled = false;
        // The edit box may have several labelling relations; it is enough that one of them leads
        // to Label2.
        for (const auto& [other, relation] : edit->relations(QAccessible::Label))
            labelled = labelled || other->object() == window.Label2;
        QVERIFY(labelled);
    }

    // Choosing "All Files (*.*)" lists every file, also names without a dot,
    // which Qt's own reading of "*.*" would hide.
    void AllFilesListsNamesWithoutExtension() {
        QTemporaryDir dir;
        WriteBytes(dir.filePath(QStringLiteral("seg1.mp4")), "x");
        WriteBytes(dir.filePath(QStringLiteral("seg2")), "x");
        TFrmMain window;
        // The open dialog opens where the last chosen file was.
        AnswerFileDialog(dir.filePath(QStringLiteral("seg1.mp4")));
        window.Button1->click();
        QStringList mp4Listed;
        QStringList allListed;
        AnswerFileDialog(QString(), [&](QFileDialog* dialog) {
            // The list view and the type box are found by the object names Qt gives them inside
            // its own widget dialog, so this test depends on that dialog being the one shown.
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            // Reads the names through the view's model, so filtered files are absent, and sorts
            // them so that the view's order does not matter. The root index is fetched anew on
            // each call, because the model fills while the test polls.
            const auto listed = [&] {
                QStringList names;
                const QModelIndex root = view->rootIndex();
                for (int i = 0; i < view->model()->rowCount(root); ++i)
                    names << view->model()->index(i, 0, root).data().toString();
                names.sort();
                return names;
            };
            QTRY_VERIFY_WITH_TIMEOUT(!listed().isEmpty(), WaitLimitMs);
            mp4Listed = listed();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            types->setFocus();
            // A key press counts as the user's choice and makes the combo box emit its activated
            // signal, which setting the index from code would not do.
            QTest::keyClick(types, Qt::Key_Down); // the user's choice of the second filter
            QCOMPARE(types->currentText(), QStringLiteral("All Files (*.*)"));
            // Both files must appear: "seg1.mp4", which the first filter also showed, and "seg2",
            // which has no dot.
            QTRY_COMPARE_WITH_TIMEOUT(listed().size(), 2, WaitLimitMs);
            allListed = listed();
        });
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        // Compared out here, after the dialog has closed; had the lambda stopped early, the lists
        // would still be empty and fail.
        QCOMPARE(mp4Listed, QStringList({QStringLiteral("seg1.mp4")}));
        QCOMPARE(allListed, QStringList({QStringLiteral("seg1.mp4"), QStringLiteral("seg2")}));
        // The one entry is from the first dialog; the second was answered with an empty path and
        // added nothing.
        QCOMPARE(window.ListBox1->count(), 1);
    }

    // The rows together give the rule: folder and last extension go, the first character stays as
    // it is and the rest turns to lower case. So "RECJOIN.EXE" becomes "Recjoin", while "recjoin"
    // keeps its small first letter.
    void ApplicationTitleRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("program") << "/usr/bin/recjoin"
                                 << "recjoin";
        QTest::newRow("upper case") << "C:/Tools/RECJOIN.EXE"
                                    << "Recjoin";
        QTest::newRow("mixed case") << "/opt/RecJoin"
                                    << "Recjoin";
        // Only ".exe" is cut, which leaves "My.Tool"; the T after the inner dot is lowered like
        // the rest.
        QTest::newRow("last extension only") << "/x/My.Tool.exe"
                                             << "My.tool";
        QTest::newRow("non-ASCII") << "/x/录像Join.exe"
                                   << "录像join";
    }
    // Runs once for each row. The names and types fetched must match the columns added in the data
    // slot.
    void ApplicationTitleRule() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }
};

// Creates the QApplication that widgets need before any slot runs. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TWindowLayoutTest)
#include "window_layout_test.moc"
