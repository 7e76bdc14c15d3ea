// Qt's own texts in Simplified Chinese once the built-in catalogue is
// installed, as the program does at start-up, while the program's messages
// keep their one "OK" button.
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <memory>

#include "qt_translation.h"
#include "window_test_support.h"

class TTranslationTest : public QObject {
    Q_OBJECT

private slots:
    void FileDialogSpeaksChinese() {
        TMessageCatcher catcher;
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        QMap<QString, QString> seen;
        AnswerFileDialog(QString(), [&seen](QFileDialog* Dialog) {
            // These object names belong to Qt's own file dialog widget; a platform's native dialog
            // has no such children, and findChild would return null.
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                seen[QLatin1String(name)] = Dialog->findChild<QLabel*>(QLatin1String(name))->text();
            auto* buttons = Dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            seen[QStringLiteral("cancel")] = buttons->button(QDialogButtonBox::Cancel)->text();
            // The accept button is found by its role, so the test need not know which standard
            // button it is.
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    seen[QStringLiteral("accept")] = button->text();
        });
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        // The comparison must wait until the answer has been used up, since the callback fills
        // seen during it.
        QTRY_COMPARE_WITH_TIMEOUT(PendingFileAnswers(), 0, WaitLimitMs);
        const QMap<QString, QString> expected = {
            {QStringLiteral("lookInLabel"), QStringLiteral("查找范围：")},
            {QStringLiteral("fileNameLabel"), QStringLiteral("文件名称(&N)：")},
            {QStringLiteral("fileTypeLabel"), QStringLiteral("文件类型：")},
            {QStringLiteral("cancel"), QStringLiteral("取消")},
            {QStringLiteral("accept"), QStringLiteral("打开(&O)")},
        };
        QCOMPARE(seen, expected);
    }

    void EditMenuSpeaksChinese() {
        TFrmMain window;
        // The caller owns this menu. Declared after window, it is deleted before the line edit it
        // belongs to.
        std::unique_ptr<QMenu> menu(window.Edit1->createStandardContextMenu());
        QStringList texts;
        // A text such as 剪切(&T), a tab and Ctrl+X is cut to 剪切(&T); one without a tab is kept
        // whole.
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text().section(u'\t', 0, 0); // shortcuts differ by platform
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("撤消(&U)"), QStringLiteral("重做(&R)"),
                              QStringLiteral("剪切(&T)"), QStringLiteral("复制(&C)"),
                              QStringLiteral("粘贴(&P)"), QStringLiteral("删除"), QStringLiteral("全选")}));
    }

    void MessagesKeepTheirOkButton() {
        TMessageCatcher catcher;
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        // Nothing is listed, so the start brings up a message instead of beginning a join.
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.Messages.size(), 1, WaitLimitMs);
        // The whole list is compared, so a second button or a translated label would fail.
        QCOMPARE(catcher.Messages.first().Buttons, QStringList{QStringLiteral("OK")});
    }
};

int main(int argc, char* argv[]) {
    // An English system: the catalogue is installed whatever the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication application(argc, argv);
    // Comes after the application object, on which translators are installed, and before any
    // widget, whose texts are looked up as it is built. Without the catalogue no test is run and
    // the program returns 1.
    if (!LoadQtTranslation()) {
        qCritical("the built-in Qt catalogue did not load");
        return 1;
    }
    TTranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "translation_test.moc"
