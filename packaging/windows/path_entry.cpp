// The installer's helper for PATH, with no limit on its length:
//   path_entry add|remove|remove-made user|machine FOLDER
// adds FOLDER to the user's or the machine's PATH, or takes it out again,
// keeping the value's type, and tells running programs. A value left empty
// stays, also when it was empty before the folder came, but for
// remove-made: the value was made by the add, and goes as it came. Exit
// status: 0 changed, 1 nothing to change, 2 failed (nothing changed), 3 (add
// only) changed by making the value.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "path_entry.h"

namespace {

constexpr int Changed = 0;
constexpr int Unchanged = 1;
constexpr int Failed = 2;
constexpr int Made = 3;

int Run(const std::wstring& Action, const std::wstring& Scope, const std::wstring& Folder) {
    const bool add = Action == L"add";
    const bool removeMade = Action == L"remove-made";
    if ((!add && !removeMade && Action != L"remove") || (Scope != L"user" && Scope != L"machine") ||
        Folder.empty())
        return Failed;
    const HKEY root = Scope == L"user" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const wchar_t* subKey = Scope == L"user"
                                ? L"Environment"
                                : L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return Failed;
    DWORD type = REG_EXPAND_SZ;
    DWORD bytes = 0;
    std::wstring list;
    const LSTATUS found = RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &bytes);
    const bool exists = found == ERROR_SUCCESS;
    if (exists) {
        std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if ((type != REG_SZ && type != REG_EXPAND_SZ) ||
            RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
                ERROR_SUCCESS) {
            RegCloseKey(key);
            return Failed;
        }
        list = data.data();
    } else if (found != ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        return Failed;
    }
    if (!(add ? PathEntry::Add(list, Folder) : PathEntry::Remove(list, Folder))) {
        RegCloseKey(key);
        return Unchanged;
    }
    const LSTATUS written =
        list.empty() && removeMade
            ? RegDeleteValueW(key, L"Path")
            : RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(list.c_str()),
                             static_cast<DWORD>((list.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (written != ERROR_SUCCESS)
        return Failed;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    return add && !exists ? Made : Changed;
}

} // namespace

// A Windows program, so that running it shows no console window.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr)
        return Failed;
    const int status = count == 4 ? Run(arguments[1], arguments[2], arguments[3]) : Failed;
    LocalFree(arguments);
    return status;
}
