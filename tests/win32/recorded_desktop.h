// What the Win32 window tells the desktop, recorded for the window's tests.
#pragma once

#include <string>
#include <vector>

#include "desktop_signals.h"

// What the window tells the desktop, in order: "awake"/"asleep", "progress N",
// "error", "clear", "flash"; a test adds its own marks.
class TRecordedDesktop : public TDesktopSignals {
public:
    std::vector<std::string> Log;
    bool TaskbarReady(HWND) override { return true; }
    void ShowProgress(HWND, int PerMille) override { Log.push_back("progress " + std::to_string(PerMille)); }
    void ShowError(HWND) override { Log.push_back("error"); }
    void ClearProgress(HWND) override { Log.push_back("clear"); }
    void Flash(HWND) override { Log.push_back("flash"); }
    void KeepAwake(bool Awake) override { Log.push_back(Awake ? "awake" : "asleep"); }

    // The log without its progress entries, and those apart as shares.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const std::string& entry : Log)
            if (entry.rfind("progress ", 0) != 0)
                events.push_back(entry);
        return events;
    }
    std::vector<int> Shares() const {
        std::vector<int> shares;
        for (const std::string& entry : Log)
            if (entry.rfind("progress ", 0) == 0)
                shares.push_back(std::stoi(entry.substr(9)));
        return shares;
    }
};
