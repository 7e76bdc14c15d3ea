// Helpers for driving the real window: scratch files with patterned bytes,
// answering its file dialogs, and catching its modal messages.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <random>

#include "UnitMain.h"

constexpr qint64 BlockSize = TJoinJob::BlockSize;

// Bytes that differ per Seed and never repeat within a block, so a shifted,
// dropped or doubled block cannot compare equal.
inline QByteArray Pattern(qint64 Size, quint32 Seed) {
    QByteArray bytes(Size, Qt::Uninitialized);
    std::mt19937 gen(Seed);
    for (char& b : bytes)
        b = static_cast<char>(gen());
    return bytes;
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

// File dialogs a test has arranged to answer and that have not come up yet;
// any other one is cancelled by TMessageCatcher, so a wrong dialog fails the
// test instead of hanging it.
inline int& PendingFileAnswers() {
    static int pending = 0;
    return pending;
}

// Answers the next file dialog the window opens: types Path into its name
// box and confirms, or cancels when Path is empty. Waits for the dialog by
// re-arming itself until it is the active modal widget.
inline void AnswerFileDialog(const QString& Path, std::function<void(QFileDialog*)> Inspect = {},
                             bool Arranged = false) {
    if (!Arranged)
        ++PendingFileAnswers();
    QTimer::singleShot(0, [Path, Inspect] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            AnswerFileDialog(Path, Inspect, true);
            return;
        }
        --PendingFileAnswers();
        if (Inspect)
            Inspect(dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QAbstractButton* answer = nullptr;
        if (Path.isEmpty()) {
            answer = buttons->button(QDialogButtonBox::Cancel);
        } else {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Path);
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    answer = button;
        }
        QTest::mouseClick(answer, Qt::LeftButton);
    });
}

struct TMessage {
    QString Text;
    QString Title;
    QStringList Buttons;
    QMessageBox::Icon Icon;
    QRect Geometry;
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
        Messages.append({box->text(), box->windowTitle(), buttons, box->icon(), QRect()});
        if (OnShown)
            OnShown();
        DismissWhenActive();
        return false;
    }
};
