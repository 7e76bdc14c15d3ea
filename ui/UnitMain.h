// The program's one window: the input list, the commands that fill and clear
// it and start a join, and the timer that drives the join to its end.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "join_job.h"
#include "main_form.h"

class QFileDialog;
class TDesktopJoin;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTimer;

// The title shown on message boxes: the executable's file name without
// directory and extension, every character after the first in lower case.
QString ApplicationTitle(const QString& ExecutablePath);

// The program's command line at start-up. Qt is handed only the arguments
// before "--" (QtCount of them, the program's name first, in main's argv;
// QApplication keeps a reference to QtCount, so this outlives it), so that a
// file named like one of Qt's options after "--" stays a file.
class TCommandLine {
public:
    TCommandLine(int Count, char** Arguments);
    int QtCount;
    // Once QApplication took its options: what it left after the program's
    // name, then "--" and all after it.
    std::vector<std::string> Arguments() const;

private:
    char** Values;
    std::vector<std::string> Rest;
};

// The window as a view of TMainForm, which makes every decision; each
// handler forwards to it.
class TFrmMain : public QWidget, private TMainView {
    Q_OBJECT

public:
    // Files is where the join reaches its files, Desktop what shows the join
    // beyond the window (the window takes it; null for the desktop's own);
    // tests pass their own.
    explicit TFrmMain(QWidget* Parent = nullptr, TFileLayer& Files = SystemFileLayer(),
                      TDesktopJoin* Desktop = nullptr);
    ~TFrmMain() override;

    QListWidget* ListBox1;
    QPushButton* Button1;
    QFileDialog* OpenDialog1; // made for each use: null unless it is up
    QLabel* Label1;
    QPushButton* Button2;
    QLineEdit* Edit1;
    QPushButton* Button3;
    QFileDialog* SaveDialog1; // likewise
    QLabel* Label2;
    QTimer* Timer1;
    QLabel* Label3;
    std::unique_ptr<TJoinJob> Job;
    QProgressBar* ProgressBar1; // shown only while a join runs
    std::unique_ptr<TMainForm> Form;

    void FormCreate();
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void Timer1Timer();

    // Appends one path to the end of the input list, as Button1 does.
    void AppendFile(const QString& Path);
    // The files named on the command line, Arguments as TCommandLine gives
    // them: into the list as TMainForm::OpenArguments takes them.
    void AddFileArguments(const std::vector<std::string>& Arguments);

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;

private:
    bool OuterSizeApplied = false;
    QWidget* Message = nullptr; // the message box up, if any
    TDesktopJoin* Desktop;      // the join on the dock, and sleep held off

    void AppendDroppedFiles(const QList<QUrl>& Urls);
    int DraggedRow(const QMimeData* Data) const;
    void MoveDraggedEntry(int From, QDropEvent* Drop);
    void ApplyOuterSize();
    void PlaceOnScreen(const QMargins& Frame);
    QFileDialog* NewOpenDialog();
    QFileDialog* NewSaveDialog();
    bool AskPath(QFileDialog* TFrmMain::*Field, QFileDialog* Dialog, std::string& Path);

    int ListCount() const override;
    std::string ListItem(int Index) const override;
    void ListAppend(const std::vector<std::string>& Paths) override;
    void ListDelete(int Index) override;
    void ListMove(int From, int To) override;
    void ListClear() override;
    void ListSelect(int Index) override;
    bool AskInputPath(std::string& Path) override;
    bool AskOutputPath(std::string& Path) override;
    void ShowMessage(const std::string& Text) override;
    void CloseMessage() override;
    void SetOutputText(const std::string& Text) override;
    std::string OutputText() const override;
    void SetStatus(const std::string& Text) override;
    void SetTimerRunning(bool Running) override;
    void ShowJoining(bool Joining, int PerMille) override;
    void KeepAwake(bool Keep, const std::string& Why) override;
    void ShowEndState(TEndState State) override;
    bool InFront() const override;
    void DrawAttention() override;
    void ScheduleDropChunk() override;
};
