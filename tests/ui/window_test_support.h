// Helpers for driving the real window: scratch files with patterned bytes
// and catching its modal messages; dialogs are answered by the shared answerer.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "UnitMain.h"
#include "answer_dialog.h"
#include "desktop_join.h"
#include "fault_files.h"
#include "pattern.h"

constexpr qint64 BlockSize = TJoinJob::BlockSize;

// How long a wait on the window's state may last before the test calls it
// a hang: far above what any step needs, also on a machine whose every core
// is busy, and below the tests' own time limit.
constexpr int WaitLimitMs = 60000;

// Patterned bytes as Qt holds them.
inline QByteArray PatternBytes(qint64 Size, quint32 Seed) {
    const TBytes bytes = Pattern(Size, Seed);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline void WriteBytes(const QString& Path, const QByteArray& Bytes) {
    QFile file(Path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(Bytes), Bytes.size());
}

inline QByteArray ReadBytes(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TMessage {
    QString Text;
    QString Title;
    QStringList Buttons;
    QMessageBox::Icon Icon;
    QRect Geometry;
    QPointer<QMessageBox> Box;
};

// Records every message box shown and dismisses it with its button, from a
// zero timer that finds it as the active modal widget. OnShown runs while
// the box is up, to look at the window at that moment.
class TMessageCatcher : public QObject {
public:
    TMessageCatcher() { qApp->installEventFilter(this); }
    ~TMessageCatcher() override { qApp->removeEventFilter(this); }
    QList<TMessage> Messages;
    std::function<void()> OnShown;
    int FileDialogsShown = 0;
    // A box with this text is left up, for the window to close by itself.
    QString LeftUp;

    QStringList Texts() const {
        QStringList texts;
        for (const TMessage& message : Messages)
            texts << message.Text;
        return texts;
    }

private:
    void DismissWhenActive() {
        QTimer::singleShot(0, this, [this] {
            auto* active = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (active == nullptr) {
                DismissWhenActive();
                return;
            }
            Messages.last().Geometry = active->frameGeometry();
            QTest::mouseClick(active->buttons().first(), Qt::LeftButton);
        });
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Show)
            return false;
        if (qobject_cast<QFileDialog*>(Watched) != nullptr) {
            ++FileDialogsShown;
            if (PendingFileAnswers() == 0)
                AnswerFileDialog(QString());
        }
        auto* box = qobject_cast<QMessageBox*>(Watched);
        if (box == nullptr)
            return false;
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        Messages.append({box->text(), box->windowTitle(), buttons, box->icon(), QRect(), box});
        if (OnShown)
            OnShown();
        if (box->text() != LeftUp || LeftUp.isEmpty())
            DismissWhenActive();
        return false;
    }
};

// The desktop as the window tells it of a join's end, recorded; the rest
// goes on to the desktop's own.
class TRecordedDock : public TDesktopJoin {
public:
    bool Failed = false; // told that the join failed
    int Attentions = 0;  // asked for the user's eye
    void ShowFailed() override {
        Failed = true;
        TDesktopJoin::ShowFailed();
    }
    void DrawAttention(QWidget* Window) override {
        ++Attentions;
        TDesktopJoin::DrawAttention(Window);
    }
};
