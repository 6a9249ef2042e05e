/*
 * Helpers shared by the end-to-end drivers: they start the program under test in a forked child,
 * watch the X server for its top-level windows being mapped, read their titles and pixels, and run
 * helper commands such as xdotool to completion. The one piece of shared state is the child's pid.
 * StartProgram sets it, WaitForExit and NextMappedWindow clear it once they have reaped the child,
 * and Fail reads it to kill the child before exiting. StartProgram must therefore come before
 * NextMappedWindow or WaitForExit.
 */
#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kelvara::e2e {

namespace {
// Pid of the forked program, or -1 when there is none to kill; code that reaps the child resets it
// so Fail never signals a pid already waited for.
pid_t child = -1;  // the program under test
}  // namespace

// Kills and then reaps the child so the program under test does not outlive a failed driver.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "FAIL: %s\n", why.c_str());
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::exit(1);
}

void Check(bool ok, const std::string& what) {
    if (!ok) {
        Fail(what);
    }
    std::printf("ok: %s\n", what.c_str());
}

// Reads _NET_WM_NAME as UTF8_STRING, up to 1024 four-byte units; for 8-bit data count is the byte
// length, so the title is not cut at a zero byte. Falls back to WM_NAME through XFetchName, and
// returns an empty string when neither gives a name.
std::string TitleOf(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Drains every queued event, discarding all but the first MapNotify for a window that is not
// override-redirect, so popup menus and tooltips do not count; the position comes from translating
// the window's origin to the root.
std::optional<Mapped> NextMappedWindow(Display* display, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect) {
                continue;
            }
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, event.xmap.window, &attributes)) {
                continue;
            }
            int x = 0;
            int y = 0;
            Window unused;
            XTranslateCoordinates(display, event.xmap.window, attributes.root, 0, 0, &x, &y,
                                  &unused);
            return Mapped{event.xmap.window,
                          x,
                          y,
                          attributes.width,
                          attributes.height,
                          TitleOf(display, event.xmap.window)};
        }
        // Between drains the child is checked without blocking; when it has ended it is marked
        // reaped before Fail, which would otherwise kill and wait on it again.
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            Fail("the program ended before showing the expected window");
        }
        // Sleeps until the X connection has data or 50 ms pass, so the deadline and the child are
        // checked at least that often.
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 50);
    }
    return std::nullopt;
}

// IsViewable also needs every ancestor mapped; a window that no longer exists reads as not mapped.
bool IsMapped(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Converts each pixel with fixed shifts of 16, 8 and 0 after masking, which fits masks 0xff0000,
// 0xff00 and 0xff: pixel 0x336699 becomes red 0x33, green 0x66, blue 0x99.
QImage Grab(Display* display, Window window, int width, int height) {
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) {
        Fail("could not read a window's pixels");
    }
    QImage shot(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            shot.setPixel(
                x, y,
                qRgb(int((pixel & image->red_mask) >> 16), int((pixel & image->green_mask) >> 8),
                     int(pixel & image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return shot;
}

// The child sets QT_QPA_PLATFORM to xcb and runs the program with no arguments; if exec fails it
// exits with 127, which WaitForExit then returns as the status.
void StartProgram(const char* path) {
    child = fork();
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) {
        Fail("could not start the program");
    }
}

// Polls every 20 ms; child is cleared before Check so a failing check does not signal a reaped
// pid. WIFEXITED is false when a signal ended the program.
int WaitForExit(int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (Clock::now() > deadline) {
            Fail("the program still runs " + std::to_string(seconds) + " seconds later");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child = -1;
    Check(WIFEXITED(status), "the program ended by itself");
    return WEXITSTATUS(status);
}

// The child's standard output goes into the pipe and execvp searches PATH; an exec failure exits
// with 127, which the status check turns into nullopt. Standard error is not captured.
std::optional<std::string> Output(const std::vector<std::string>& command) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> args;
        for (const std::string& arg : command) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or read would never see end of file.
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, std::size_t(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

// The joined command line only feeds the failure message; the command's output is discarded.
void Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string shown;
    for (const std::string& part : command) {
        shown += (shown.empty() ? "" : " ") + part;
    }
    if (!Output(command)) {
        Fail("could not run: " + shown + " (scripts/ensure-deps.sh test installs xdotool)");
    }
}

}  // namespace kelvara::e2e
