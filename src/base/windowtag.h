#pragma once

// The tags of the main window's window actions: what ShowWindows opens.
// The numbers are the ones the menus, the navigation bar and the search
// window pass.
enum class WindowTag : int {
    ClientList = 51,
    Visit = 52,
    Bespeak = 53,
    Reserve = 54,
    PowerChange = 55,
    ChangePassword = 56,
    SystemLog = 57,
    Area = 58,
    BackUpdata = 59,
    Option = 60,
    Compress = 61,
    LinkManList = 62,
    SellList = 63,
    Sort = 64,
    WorkScheduler = 65,
};

constexpr int tagNumber(WindowTag tag)
{
    return static_cast<int>(tag);
}
