// The one file-dialog answerer of every program that drives the real Qt
// window: tests and benches alike.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

// File dialogs a program has arranged to answer and that have not come up
// yet; a watcher may cancel any other one, so a wrong dialog fails a test
// instead of hanging it.
inline int& PendingFileAnswers() {
    static int pending = 0;
    return pending;
}

// Answers the next file dialog the window opens: types Path into its name
// box and confirms, or cancels when Path is empty. Waits for the dialog by
// re-arming itself until it is the active modal widget; Inspect sees it first.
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
