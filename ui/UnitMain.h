// The program's one window: the input list, the commands that fill and clear
// it and start a join, and the timer that drives the join to its end.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "join_job.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

// The title shown on message boxes: the executable's file name without
// directory and extension, every character after the first in lower case.
QString ApplicationTitle(const QString& ExecutablePath);

// The items of a list box as the join's input list, read live at every Step.
class TListBoxInputList : public TInputList {
public:
    explicit TListBoxInputList(const QListWidget& ListBox) : ListBox(ListBox) {}
    int Count() const override;
    std::string Item(int Index) const override;

private:
    const QListWidget& ListBox;
};

class TFrmMain : public QWidget {
    Q_OBJECT

public:
    // Files is where the join reaches its files; tests pass a faulty layer.
    explicit TFrmMain(QWidget* Parent = nullptr, TFileLayer& Files = SystemFileLayer());
    ~TFrmMain() override;

    QListWidget* ListBox1;
    QPushButton* Button1;
    QFileDialog* OpenDialog1;
    QLabel* Label1;
    QPushButton* Button2;
    QLineEdit* Edit1;
    QPushButton* Button3;
    QFileDialog* SaveDialog1;
    QLabel* Label2;
    QTimer* Timer1;
    QLabel* Label3;
    std::unique_ptr<TJoinJob> Job;
    QProgressBar* ProgressBar1; // shown only while a join runs

    void FormCreate();
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void Timer1Timer();

    // Appends one path to the end of the input list, as Button1 does.
    void AppendFile(const QString& Path);

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    TListBoxInputList Inputs;
    // Bytes the entries already taken by the job are expected to add; with
    // the entries still ahead it makes the progress total.
    int64_t TakenBytes = 0;
    int64_t ProgressTotal = 0;
    bool Shown = false;

    void ShowMessage(const QString& Text);
    bool NamesListedInput(const QString& Path) const;
    void AppendDroppedFiles(const QList<QUrl>& Urls);
    void SetJoining(bool Joining);
    void RecountProgress();
    void ShowProgress();
};
