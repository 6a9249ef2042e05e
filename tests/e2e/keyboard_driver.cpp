// Runs the real kelvara program on an X display and uses it from the
// keyboard alone, through the X server (xdotool's XTEST keys, as a keyboard
// types them):
//
//   1. waits for the Control window (the About window steps aside first);
//   2. types 45, 15, 20 and 30 into the four cells, Tab between them, and
//      Return: the window changes where the report goes;
//   3. F1: the description window comes to the front with the keyboard in
//      its help text, and Page Down scrolls that text (the text area's pixels
//      change);
//   4. Alt+W, C: the Window menu by its mnemonic brings the Control window
//      back to the front;
//   5. Tab to the results area, the Menu key and the context menu's entry
//      above the last, the post-test window's (Up, Up, Return): the
//      intervals window comes to the front;
//      Escape closes it;
//   6. the intervals window again, then Alt+W, C from it (the program's keys
//      in a window without the menu bar) back to the Control window, the
//      intervals window once more, and Ctrl+Q there ends the program with
//      exit status 0.
//
// Without a window manager nothing hands the focus on when a window closes:
// where one would, the driver gives the Control window the focus itself.
//
// Usage: kelvara_keyboard_driver <program>
// Exits 0 when every check holds, 1 otherwise (with the reason on stderr).
#include <QImage>
#include <QRect>

#include "XDriver.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using namespace kelvara::e2e;

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Key(const std::string& keys) {
    Xdotool({"key", "--clearmodifiers", keys});
    Pause(150);
}

// The top-level window that holds the X input focus (the focus may be on
// the top-level window or on a window inside it).
Window FocusedTopLevel(Display* display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window root = DefaultRootWindow(display);
    while (focus != None && focus != PointerRoot && focus != root) {
        Window rootReturn = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count)) {
            return None;
        }
        if (children) {
            XFree(children);
        }
        if (parent == root) {
            return focus;
        }
        focus = parent;
    }
    return None;
}

// Waits until the window titled `title` holds the keyboard; returns it.
Window WaitForFocusOn(Display* display, const std::string& title, const std::string& after) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::string last;
    while (Clock::now() < deadline) {
        const Window window = FocusedTopLevel(display);
        last = window != None ? TitleOf(display, window) : std::string("(none)");
        if (window != None && last == title && IsMapped(display, window)) {
            Check(true, "after " + after + ", the window \"" + title + "\" is in front");
            return window;
        }
        Pause(50);
    }
    Fail("after " + after + ", the keyboard is in \"" + last + "\", not in \"" + title + "\"");
}

void WaitUntilUnmapped(Display* display, Window window, const std::string& what) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (IsMapped(display, window)) {
        if (Clock::now() > deadline) {
            Fail(what + " is still shown");
        }
        Pause(50);
    }
    Check(true, what + " is no longer shown");
}

QSize SizeOf(Display* display, Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
}

// The number of pixels that differ between two pictures in `area`.
int Differences(const QImage& before, const QImage& after, const QRect& area) {
    int differ = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            differ += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    return differ;
}

// Gives the Control window the focus, as a window manager does when the
// window in front goes away.
void FocusLikeAWindowManager(Window control) {
    Xdotool({"windowfocus", "--sync", std::to_string(control)});
    Pause(300);
}

const std::string kIntervals = "95% Confidence Intervals";

// From the Control window, the keyboard in the results area: the Menu key,
// then the context menu's entry above the last (the post-test window's).
Window OpenIntervalsFromTheResultsArea(Display* display, const std::string& after) {
    Key("Menu");
    Pause(300);
    Key("Up");
    Key("Up");
    Key("Return");
    return WaitForFocusOn(display, kIntervals, after);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        Fail("no X display (is Xvfb running?)");
    }
    // A window the program closed is gone: asking about it is no error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    StartProgram(argv[1]);

    // 1. The Control window, once the About window has stepped aside.
    std::optional<Mapped> control;
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    while (!control) {
        auto next = NextMappedWindow(display, deadline);
        if (!next) {
            Fail("no Control window within 40 seconds");
        }
        if (next->title == "Control") {
            control = next;
        }
    }
    Check(true, "the Control window is shown");
    Pause(800);
    FocusLikeAWindowManager(control->window);  // the first window gets the focus
    WaitForFocusOn(display, "Control", "start");

    // 2. The four counts and Return: the report fills the results area.
    constexpr int kContentHeight = 640;
    const int contentTop = control->height - kContentHeight;
    const QRect resultsArea(40 + 4, contentTop + 213 + 4, 420 - 24, 365 - 8);
    const QImage empty = Grab(display, control->window, control->width, control->height);
    for (const char* cell : {"45", "15", "20", "30"}) {
        Xdotool({"type", "--delay", "40", cell});
        if (std::string(cell) != "30") {
            Key("Tab");
        }
    }
    Key("Return");
    Pause(600);
    const QImage reported = Grab(display, control->window, control->width, control->height);
    Check(Differences(empty, reported, resultsArea) > 2000,
          "Return in the last cell calculates: the results area fills");

    // 3. F1: the description, its help text scrolled by Page Down.
    Key("F1");
    const Window description = WaitForFocusOn(display, "Description", "F1");
    Pause(600);
    const QSize size = SizeOf(display, description);
    const QRect helpText(4, size.height() - 640 + 4, size.width() - 30, 640 - 8);
    const QImage top = Grab(display, description, size.width(), size.height());
    Key("Page_Down");
    Pause(600);
    const QImage scrolled = Grab(display, description, size.width(), size.height());
    const int changed = Differences(top, scrolled, helpText);
    Check(changed > 2000,
          "Page Down scrolls the help text (" + std::to_string(changed) + " pixels changed)");

    // 4. Alt+W, C: back to the Control window by the menu's mnemonics.
    Key("alt+w");
    Pause(300);
    Key("c");
    WaitForFocusOn(display, "Control", "Alt+W, C in the description window");

    // 5. The results area's context menu opens the intervals window; Escape
    // closes it.
    Key("Tab");
    Key("Tab");
    Key("Tab");  // cell d, Clear, Calculate, the results area
    Window intervals =
        OpenIntervalsFromTheResultsArea(display, "the context menu's intervals entry");
    Key("Escape");
    WaitUntilUnmapped(display, intervals, "after Escape, the intervals window");

    // 6. The program's keys in the intervals window: Alt+W, C, then Ctrl+Q.
    FocusLikeAWindowManager(control->window);
    intervals = OpenIntervalsFromTheResultsArea(display, "the context menu again");
    Key("alt+w");
    Pause(300);
    Key("c");
    WaitForFocusOn(display, "Control", "Alt+W, C in the intervals window");
    OpenIntervalsFromTheResultsArea(display, "the context menu once more");
    Key("ctrl+q");
    const int status = WaitForExit(15);
    Check(status == 0, "Ctrl+Q in the intervals window ends the program with status 0 (got " +
                           std::to_string(status) + ")");
    XCloseDisplay(display);
    std::printf("1 passed, 0 failed\n");
    return 0;
}
