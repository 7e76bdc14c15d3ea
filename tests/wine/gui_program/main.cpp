// Exits 0 when the executable carries the application icon as a 32 x 32
// picture and the version information that the resource script gives it.
#include <windows.h>

int main() {
    const HMODULE self = GetModuleHandleW(nullptr);
    const auto icon = static_cast<HICON>(LoadImageW(self, L"IDI_ICON1", IMAGE_ICON, 32, 32, 0));
    if (icon == nullptr)
        return 1;
    ICONINFO info;
    BITMAP bitmap;
    if (!GetIconInfo(icon, &info) || !GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) ||
        bitmap.bmWidth != 32 || bitmap.bmHeight != 32)
        return 2;
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    if (GetFileVersionInfoSizeW(path, &ignored) == 0)
        return 3;
    return 0;
}
