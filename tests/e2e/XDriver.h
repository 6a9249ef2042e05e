// What the end-to-end drivers share: the program under test started on the
// X display, the checks that stop it when one fails, the windows it maps as
// a window manager sees them, their pixels, and other programs run to their
// end (xdotool, xclip, the report program).
#pragma once

// Qt's headers go before Xlib's, whose macros clash with Qt names.
#include <QImage>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvara::e2e {

using Clock = std::chrono::steady_clock;

// Starts the program on the display with Qt's X11 platform; fails when it
// cannot.
void StartProgram(const char* path);

// Stops the program (when it runs), writes the reason and ends with status 1.
[[noreturn]] void Fail(const std::string& why);

// Fails unless `ok`; otherwise writes "ok: what".
void Check(bool ok, const std::string& what);

std::string TitleOf(Display* display, Window window);

struct Mapped {
    Window window;
    int x;
    int y;
    int width;
    int height;
    std::string title;
};

// Waits for the next top-level window of the program to be mapped (the
// display's root must be watched with SubstructureNotifyMask).
std::optional<Mapped> NextMappedWindow(Display* display, Clock::time_point deadline);

bool IsMapped(Display* display, Window window);

// The window's pixels.
QImage Grab(Display* display, Window window, int width, int height);

// Runs a program to its end and returns what it wrote on standard output,
// or nothing when it could not run or ended with a status other than 0.
std::optional<std::string> Output(const std::vector<std::string>& command);

// One xdotool command; fails when it cannot be run.
void Xdotool(const std::vector<std::string>& arguments);

// Waits for the program to end by itself and returns its exit status; fails
// when it still runs after `seconds` or did not exit normally.
int WaitForExit(int seconds);

}  // namespace kelvara::e2e
