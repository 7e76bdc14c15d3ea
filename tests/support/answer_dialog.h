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

// Runs Act on the next file dialog the window opens, once it is the active
// modal widget and active window (so that its name box can take the focus
// as a user's typing would), re-arming itself until then.
inline void WhenFileDialogUp(std::function<void(QFileDialog*)> Act, bool Arranged = false) {
    if (!Arranged)
        ++PendingFileAnswers();
    QTimer::singleShot(0, [Act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isActiveWindow()) {
            WhenFileDialogUp(Act, true);
            return;
        }
        --PendingFileAnswers();
        Act(dialog);
    });
}

// Answers the next file dialog the window opens: types Path into its name
// box and confirms, or cancels when Path is empty; Inspect sees it first.
inline void AnswerFileDialog(const QString& Path, std::function<void(QFileDialog*)> Inspect = {}) {
    WhenFileDialogUp([Path, Inspect](QFileDialog* dialog) {
        if (Inspect)
            Inspect(dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QAbstractButton* answer = nullptr;
        if (Path.isEmpty()) {
            answer = buttons->button(QDialogButtonBox::Cancel);
        } else {
            // Typed as a user would, into the focused name box: only then
            // does the dialog let the typed name replace a file shown chosen.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus(Qt::MouseFocusReason);
            name->setText(Path);
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    answer = button;
        }
        QTest::mouseClick(answer, Qt::LeftButton);
    });
}

// Accepts the next file dialog as it opens, by Return in its name box, as a
// user keeping what it shows would; Inspect sees it first.
inline void AcceptFileDialogAsShown(std::function<void(QFileDialog*)> Inspect = {}) {
    WhenFileDialogUp([Inspect](QFileDialog* dialog) {
        if (Inspect)
            Inspect(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, Qt::Key_Return);
        // Nothing there to keep: cancelled, so the test fails on it rather
        // than waiting on the dialog.
        if (dialog->isVisible())
            dialog->reject();
    });
}
