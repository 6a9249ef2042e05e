// Runs the real kelvara program on an X display and watches its windows the
// way a window manager would see them:
//
//   1. the first window mapped is the About window: 427 x 361, not "Control";
//   2. about four seconds later a window titled "Control" is mapped and the
//      About window is no longer mapped;
//   3. a screenshot of the Control window is saved as PNG;
//   4. with a report program given: the keyboard types 45, 15, 20 and 30 into
//      the four cells (xdotool, Tab between them), a click presses
//      Calculate, select-all and copy in the results area put the report on
//      the clipboard, and xclip's reading of it equals the report program's
//      output for 45 15 20 30 with each CR LF written as LF (the clipboard
//      holds the area's plain text, whose line breaks are LF); a second
//      screenshot, taken before the select-all, shows the window with the
//      report;
//   5. a WM_DELETE_WINDOW message to the Control window ends the program with
//      exit status 0.
//
// Usage: kelvara_window_driver <program> <screenshot.png>
//            [<kelvara-report> <report-screenshot.png>]
// Exits 0 when every check holds, 1 otherwise (with the reason on stderr).
// Qt's headers go before Xlib's, whose macros clash with Qt names.
#include <QImage>
#include <QString>

#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvara::e2e;

void SaveScreenshot(Display* display, Window window, int width, int height, const char* path) {
    const QImage shot = Grab(display, window, width, height);
    int nonWhite = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            nonWhite += shot.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    Check(shot.save(QString::fromLocal8Bit(path), "PNG"),
          std::string("screenshot saved to ") + path);
    // Drawn controls, not an empty white or black window.
    Check(nonWhite > 1000 && nonWhite < width * height / 2, "the Control window is drawn");
}

// A left click at a point of the window's content area, which lies at the
// window's bottom (a menu bar, when there is one, takes the top).
void ClickAt(const Mapped& window, int contentTop, int x, int y) {
    Xdotool({"mousemove", "--sync", "--window", std::to_string(window.window), std::to_string(x),
             std::to_string(contentTop + y)});
    Xdotool({"click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

std::string WithLf(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// Step 4: the worked example typed and calculated in the real window, and
// the report read back through the clipboard.
void CalculateTheWorkedExample(Display* display, const Mapped& control, const char* reportProgram,
                               const char* screenshot) {
    constexpr int kContentHeight = 640;
    const int contentTop = control.height - kContentHeight;
    const auto expected = Output({reportProgram, "45", "15", "20", "30"});
    if (!expected) {
        Fail(std::string("could not run ") + reportProgram + " 45 15 20 30");
    }

    ClickAt(control, contentTop, 205 + 26, 122 + 9);  // into EditFlda
    const char* const cells[] = {"45", "15", "20", "30"};
    for (const char* cell : cells) {
        Xdotool({"type", "--delay", "40", cell});
        Xdotool({"key", "Tab"});
    }
    ClickAt(control, contentTop, 40 + 40, 598 + 11);  // Calculate

    // The window with its report: the pointer away from the cells, so no
    // hint shows in the picture.
    Xdotool({"mousemove", "--window", std::to_string(control.window), "20",
             std::to_string(contentTop + 300)});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    SaveScreenshot(display, control.window, control.width, control.height, screenshot);

    ClickAt(control, contentTop, 40 + 200, 213 + 180);  // into ResultsFld
    Xdotool({"key", "ctrl+a"});
    Xdotool({"key", "ctrl+c"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::optional<std::string> copied;
    for (int attempt = 0; attempt < 20 && !copied; ++attempt) {
        copied = Output({"xclip", "-o", "-selection", "clipboard"});
        if (!copied) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!copied) {
        Fail("could not read the clipboard with xclip (scripts/ensure-deps.sh test installs it)");
    }
    const std::string want = WithLf(*expected);
    if (*copied != want) {
        std::fprintf(stderr,
                     "--- the results area held (%zu bytes):\n%s\n--- expected (%zu bytes):\n%s\n",
                     copied->size(), copied->c_str(), want.size(), want.c_str());
    }
    Check(*copied == want,
          "the results area holds the report of kelvara-report 45 15 20 30, byte for byte "
          "with CR LF read as LF (" +
              std::to_string(copied->size()) + " bytes)");
    Check(copied->find('\r') == std::string::npos && expected->find("\r\n") != std::string::npos,
          "the report program writes CR LF, the clipboard LF");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <program> <screenshot.png> [<kelvara-report> <report.png>]\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        Fail("no X display (is Xvfb running?)");
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    StartProgram(argv[1]);

    // 1. The About window comes first.
    const auto about = NextMappedWindow(display, Clock::now() + std::chrono::seconds(30));
    if (!about) {
        Fail("no window was shown within 30 seconds");
    }
    const auto aboutShown = Clock::now();
    Check(about->width == 427 && about->height == 361, "first window is 427 x 361 (got " +
                                                           std::to_string(about->width) + " x " +
                                                           std::to_string(about->height) + ")");
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int offsetX = 2 * about->x + about->width - screenWidth;
    const int offsetY = 2 * about->y + about->height - screenHeight;
    Check(std::abs(offsetX) <= 2 && std::abs(offsetY) <= 2,
          "first window is centred on the screen (at " + std::to_string(about->x) + ", " +
              std::to_string(about->y) + ")");
    Check(about->title != "Control",
          "first window is not the Control window (title \"" + about->title + "\")");

    // 2. The Control window follows after about four seconds.
    std::optional<Mapped> control;
    while (!control) {
        auto next = NextMappedWindow(display, aboutShown + std::chrono::seconds(30));
        if (!next) {
            Fail("no Control window within 30 seconds of the About window");
        }
        if (next->title == "Control") {
            control = next;
        }
    }
    const double after = std::chrono::duration<double>(Clock::now() - aboutShown).count();
    std::printf("Control window shown %.2f s after the About window\n", after);
    Check(after > 3.5 && after < 20.0, "the Control window comes about four seconds later");
    // The 500 x 640 content with the menu bar above it.
    Check(control->width == 500 && control->height > 640 && control->height < 700,
          "the Control window is 500 wide and 640 high with its menu bar above (got " +
              std::to_string(control->width) + " x " + std::to_string(control->height) + ")");
    Check(!IsMapped(display, about->window), "the About window is no longer shown");

    // 3. Screenshot, once the window has had time to draw.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    SaveScreenshot(display, control->window, control->width, control->height, argv[2]);

    // 4. The worked example, from the keyboard.
    if (argc == 5) {
        CalculateTheWorkedExample(display, *control, argv[3], argv[4]);
    }

    // 5. Close it the way a window manager does.
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* supported = nullptr;
    int supportedCount = 0;
    bool takesDelete = false;
    if (XGetWMProtocols(display, control->window, &supported, &supportedCount)) {
        for (int i = 0; i < supportedCount; ++i) {
            takesDelete = takesDelete || supported[i] == deleteWindow;
        }
        XFree(supported);
    }
    Check(takesDelete, "the Control window takes WM_DELETE_WINDOW");
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = control->window;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(deleteWindow);
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, control->window, False, NoEventMask, &message);
    XFlush(display);

    const int status = WaitForExit(15);
    Check(status == 0, "the program ended with status 0 (got " + std::to_string(status) + ")");
    XCloseDisplay(display);
    std::printf("1 passed, 0 failed\n");
    return 0;
}
