// A view without a toolkit for driving TMainForm: the list is a vector,
// dialogs give queued answers, and everything shown is recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_form.h"

class TFakeView : public TMainView {
public:
    std::vector<std::string> List;
    // Answers for the next dialogs; nullopt cancels. A dialog nobody
    // arranged fails the test and is cancelled.
    std::deque<std::optional<std::string>> InputAnswers;
    std::deque<std::optional<std::string>> OutputAnswers;
    std::function<void()> WhileDialogUp;    // the dialog's nested loop
    std::function<void()> WhileMessageUp;   // a message's nested loop, run once
    std::vector<std::string> InputOpenedOn; // where each dialog was asked to open
    std::vector<std::string> OutputOpenedOn;
    // Messages shown, in order; "closed" where the form closed the one up.
    std::vector<std::string> Messages;
    std::vector<bool> TimerAtMessage;
    std::vector<int> ProgressAtMessage;
    std::vector<bool> AwakeAtMessage;
    std::string Edit1;
    std::string Label3;
    bool Timer = false;
    bool Joining = false;
    int PerMille = 0;
    int Appends = 0;
    int ProgressShown = 0; // calls that showed progress
    int DropChunksScheduled = 0;
    int DropChunksRun = 0; // by RunScheduled
    // Each end of a join: whether it failed, and how many messages had shown.
    std::vector<std::pair<bool, size_t>> Ends;
    bool Front = true;  // the window is the one in front
    int Attentions = 0; // calls for the user's eye
    int Selected = -1;  // the entry selected

    bool Awake = false; // sleep held off
    int AwakeHolds = 0;
    std::string AwakeWhy;

    int ListCount() const override { return static_cast<int>(List.size()); }
    std::string ListItem(int Index) const override { return List.at(static_cast<size_t>(Index)); }
    void ListAppend(const std::vector<std::string>& Paths) override {
        ++Appends;
        List.insert(List.end(), Paths.begin(), Paths.end());
    }
    void ListDelete(int Index) override { List.erase(List.begin() + Index); }
    void ListMove(int From, int To) override {
        const std::string item = List.at(static_cast<size_t>(From));
        List.erase(List.begin() + From);
        List.insert(List.begin() + To, item);
    }
    void ListClear() override { List.clear(); }
    void ListSelect(int Index) override { Selected = Index; }
    bool AskInputPath(std::string& Path) override {
        InputOpenedOn.push_back(Path);
        return Answer(InputAnswers, Path);
    }
    bool AskOutputPath(std::string& Path) override {
        OutputOpenedOn.push_back(Path);
        return Answer(OutputAnswers, Path);
    }
    void ShowMessage(const std::string& Text) override {
        Messages.push_back(Text);
        TimerAtMessage.push_back(Timer);
        ProgressAtMessage.push_back(Joining ? PerMille : -1);
        AwakeAtMessage.push_back(Awake);
        if (auto loop = std::exchange(WhileMessageUp, nullptr))
            loop();
    }
    void CloseMessage() override { Messages.push_back("closed"); }
    void SetOutputText(const std::string& Text) override { Edit1 = Text; }
    std::string OutputText() const override { return Edit1; }
    void SetStatus(const std::string& Text) override { Label3 = Text; }
    void SetTimerRunning(bool Running) override { Timer = Running; }
    void ShowJoining(bool IsJoining, int Value) override {
        EXPECT_TRUE(IsJoining != Joining || Value != PerMille)
            << "shown twice: " << IsJoining << ' ' << Value;
        Joining = IsJoining;
        PerMille = Value;
        ProgressShown += IsJoining;
    }
    void ScheduleDropChunk() override { ++DropChunksScheduled; }
    // Runs the next ContinueDrop asked for and not yet run, as the event
    // loop would; false when none waits.
    bool RunScheduled(TMainForm& Form) {
        if (DropChunksRun == DropChunksScheduled)
            return false;
        ++DropChunksRun;
        Form.ContinueDrop();
        return true;
    }
    // Runs them all, those asked for meanwhile too; returns how many ran.
    int RunAllScheduled(TMainForm& Form) {
        int ran = 0;
        while (RunScheduled(Form))
            ++ran;
        return ran;
    }
    void ShowEndState(TEndState State) override {
        Ends.emplace_back(State == TEndState::Failed, Messages.size());
    }
    bool InFront() const override { return Front; }
    void DrawAttention() override { ++Attentions; }
    void KeepAwake(bool Keep, const std::string& Why) override {
        EXPECT_NE(Keep, Awake) << "held or given back twice";
        Awake = Keep;
        AwakeHolds += Keep;
        if (Keep)
            AwakeWhy = Why;
    }

private:
    bool Answer(std::deque<std::optional<std::string>>& Answers, std::string& Path) {
        if (WhileDialogUp)
            WhileDialogUp();
        if (Answers.empty()) {
            ADD_FAILURE() << "a file dialog nobody arranged";
            return false;
        }
        const std::optional<std::string> answer = Answers.front();
        Answers.pop_front();
        if (!answer)
            return false;
        Path = *answer;
        return true;
    }
};
