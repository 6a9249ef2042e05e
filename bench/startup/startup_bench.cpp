// Start-up benchmark: how long a program takes from exec until its first
// window is on the screen, and its peak memory by then, for kelvara beside a
// bare Qt window. Run on an X display (e.g. under xvfb-run -a).
//
// A window counts as shown at the first drawing into it after it was mapped,
// which the X server reports through the DAMAGE extension. The program is
// then stopped, and its peak resident memory read from the kernel.
//
// Usage: kelvara_startup_bench [--runs N] <program> <yardstick program>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double milliseconds;  // wall clock, exec to first drawing
    double cpuMilliseconds;  // processor time the program used by then
    double peakMiB;
};

double Milliseconds(const timeval& t) {
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

int damageEventBase = 0;

// Starts `program`, waits for its first window to be drawn, stops it.
std::optional<Sample> Measure(Display* display, const char* program) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // drop events of earlier runs

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) {
        return std::nullopt;
    }

    std::set<Window> mapped;
    std::optional<double> shownAfter;
    const auto deadline = start + std::chrono::seconds(30);
    while (!shownAfter && Clock::now() < deadline) {
        while (!shownAfter && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == MapNotify) {
                mapped.insert(event.xmap.window);
            } else if (event.type == damageEventBase + XDamageNotify) {
                const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
                if (mapped.count(damage->drawable)) {
                    shownAfter =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                }
            }
        }
        if (!shownAfter) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 5);
        }
    }

    kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!shownAfter) {
        return std::nullopt;
    }
    return Sample{*shownAfter, Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime),
                  double(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    int arg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        arg = 3;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: %s [--runs N] <program> <yardstick program>\n", argv[0]);
        return 2;
    }
    const char* programs[2] = {argv[arg], argv[arg + 1]};

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &damageEventBase, &errorBase)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }

    // One warm-up run each, then the two alternate so that both see the
    // same machine.
    std::vector<double> time[2];
    std::vector<double> cpu[2];
    std::vector<double> memory[2];
    for (int round = -1; round < runs; ++round) {
        for (int which = 0; which < 2; ++which) {
            const auto sample = Measure(display, programs[which]);
            if (!sample) {
                std::fprintf(stderr, "%s showed no window within 30 s\n", programs[which]);
                return 1;
            }
            if (round >= 0) {
                time[which].push_back(sample->milliseconds);
                cpu[which].push_back(sample->cpuMilliseconds);
                memory[which].push_back(sample->peakMiB);
            }
        }
    }

    const double t0 = Median(time[0]);
    const double t1 = Median(time[1]);
    const double c0 = Median(cpu[0]);
    const double c1 = Median(cpu[1]);
    const double m0 = Median(memory[0]);
    const double m1 = Median(memory[1]);
    std::printf("start-up to first window drawn, median of %d runs\n", runs);
    std::printf("  %-14s %10s %10s %12s\n", "", "wall", "processor", "peak memory");
    std::printf("  %-14s %7.1f ms %7.1f ms %8.1f MiB   %s\n", "program", t0, c0, m0, programs[0]);
    std::printf("  %-14s %7.1f ms %7.1f ms %8.1f MiB   %s\n", "bare window", t1, c1, m1,
                programs[1]);
    std::printf("  %-14s %9.2fx %9.2fx %11.2fx\n", "ratio", t0 / t1, c0 / c1, m0 / m1);
    std::printf("  goal: time within 1.20x (%s), memory within 1.30x (%s)\n",
                t0 / t1 <= 1.2 ? "met" : "missed", m0 / m1 <= 1.3 ? "met" : "missed");
    XCloseDisplay(display);
    return 0;
}
