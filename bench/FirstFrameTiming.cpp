/*
 * Times a program's start from outside, combining two sources: X events tell when its window is
 * mapped and where it lies, and the memory-mapped Xvfb screen file tells when it shows content.
 * timeFirstFrame subscribes to the events before it forks the program, then loops over pending
 * events, the pixels and the child's exit with a short pause between rounds. The child is reaped
 * before the function returns, either by that exit check or by endProgram.
 */
#include "bench/FirstFrameTiming.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace lockmere::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The screen as Xvfb keeps it in its -fbdir file: an XWD header (big-endian) and the pixels.
class Framebuffer {
public:
    // A failure on the way leaves bytes_ null, which isValid() reports; nothing is thrown.
    explicit Framebuffer(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        struct stat info {};
        // The highest header field read has index 19 and ends at byte 80, so a file of this size
        // holds them all.
        if (::fstat(fd, &info) == 0 && info.st_size > 100) {
            size_ = static_cast<std::size_t>(info.st_size);
            // A shared mapping shows what Xvfb draws later without reading the file again, and it
            // stays valid after the descriptor is closed.
            void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED)
                bytes_ = static_cast<const std::uint8_t*>(mapped);
        }
        ::close(fd);
        if (!bytes_)
            return;
        headerSize_ = field(0);
        bitsPerPixel_ = field(11);
        bytesPerLine_ = field(12);
        width_ = static_cast<int>(field(4));
        height_ = static_cast<int>(field(5));
        // With a 160-byte header and 256 colours the pixels start at 160 + 3072 = 3232.
        pixels_ = headerSize_ + field(19) * 12;  // the colour table's entries are 12 bytes
    }
    ~Framebuffer() {
        if (bytes_)
            ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
    }
    // The destructor unmaps the file, so a copy would unmap the same memory a second time.
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    // pixel() reads 4 bytes without a bounds check, so the format must be 32 bits per pixel and
    // the whole image must lie within the mapping.
    bool isValid() const {
        return bytes_ && bitsPerPixel_ == 32 && pixels_ + std::size_t(bytesPerLine_) * std::size_t(height_) <= size_;
    }

    // Whether the rectangle shows content: more than one colour, the others on at least 0.5 %
    // of it (an unpainted or only cleared window has one).
    bool showsContent(int x, int y, int w, int h) const {
        // Clips to the screen, as a window can reach beyond its edges. With nothing left visible
        // there is no content.
        const int left = std::max(x, 0);
        const int top = std::max(y, 0);
        const int right = std::min(x + w, width_);
        const int bottom = std::min(y + h, height_);
        if (right <= left || bottom <= top)
            return false;
        // The commonest colour is estimated from every eighth pixel of every eighth row, about one
        // in 64; the count of other colours below looks at all pixels.
        std::unordered_map<std::uint32_t, int> sample;
        for (int row = top; row < bottom; row += 8)
            for (int col = left; col < right; col += 8)
                ++sample[pixel(col, row)];
        std::uint32_t mode = 0;
        int best = -1;
        for (const auto& [colour, count] : sample) {
            if (count > best) {
                best = count;
                mode = colour;
            }
        }
        long long others = 0;
        for (int row = top; row < bottom; ++row)
            for (int col = left; col < right; ++col)
                others += (pixel(col, row) & 0xffffff) != (mode & 0xffffff);
        // Multiplying keeps the 0.5 % test in whole numbers: a 200 x 200 window has 40,000 pixels
        // and needs 200 of another colour.
        return others * 200 >= static_cast<long long>(right - left) * (bottom - top);
    }

private:
    // Puts the big-endian bytes together by hand, so the result does not depend on the host's byte
    // order.
    std::uint32_t field(int index) const {
        const std::uint8_t* p = bytes_ + index * 4;
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
    std::uint32_t pixel(int x, int y) const {
        std::uint32_t value;
        std::memcpy(&value, bytes_ + pixels_ + std::size_t(y) * bytesPerLine_ + std::size_t(x) * 4, 4);
        return value;
    }

    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t headerSize_ = 0;
    std::size_t pixels_ = 0;
    std::uint32_t bitsPerPixel_ = 0;
    std::uint32_t bytesPerLine_ = 0;
    int width_ = 0;
    int height_ = 0;
};

pid_t startPinned(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::vector<int>& cores) {
    // Both pointer lists are built before the fork, so the child allocates nothing before execve.
    // They point into the caller's strings and end with the null pointer that execve expects. The
    // first argument has to be a path, because execve does not search PATH.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (const std::string& var : env)
        vars.push_back(const_cast<char*>(var.c_str()));
    vars.push_back(nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores)
        CPU_SET(core, &set);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!cores.empty())
            ::sched_setaffinity(0, sizeof(set), &set);
        // Keeps the program's output out of the probe's report. If execve fails, the child ends
        // with 127, which the caller sees as an exit code.
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execve(args[0], args.data(), vars.data());
        ::_exit(127);
    }
    return pid;
}

void endProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    // Allows about 3 s (300 checks 10 ms apart) for a normal end before SIGKILL. Either way the
    // child has been reaped on return and does not linger into the next run.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

FirstFrameTimes timeFirstFrame(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               const std::vector<int>& cores, const std::string& framebuffer) {
    const Framebuffer screen(framebuffer);
    if (!screen.isValid())
        return {};
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const Window root = DefaultRootWindow(display);
    // On the root window this mask reports the mapping and moving of top-level windows. XSync
    // makes sure the server has taken it in before the program starts, so an early mapping is not
    // lost.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    FirstFrameTimes times;
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    // Started before the fork, so creating the process and loading the program count as well.
    const SteadyClock::time_point start = SteadyClock::now();
    const pid_t pid = startPinned(argv, env, cores);
    while (pid > 0 && msSince(start) < 30000) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Only the first suitable window is followed. Override-redirect windows, such as menus
            // and tooltips, are passed over.
            if (event.type == MapNotify && !window && !event.xmap.override_redirect) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width >= 200 &&
                    attributes.height >= 200) {
                    times.mappedMs = msSince(start);
                    window = event.xmap.window;
                    x = attributes.x;
                    y = attributes.y;
                    width = attributes.width;
                    height = attributes.height;
                }
            } else if (event.type == ConfigureNotify && window && event.xconfigure.window == window) {
                // The window may be moved or resized after mapping; the pixel check has to follow
                // it to the right part of the screen.
                x = event.xconfigure.x;
                y = event.xconfigure.y;
                width = event.xconfigure.width;
                height = event.xconfigure.height;
            }
        }
        if (window && screen.showsContent(x, y, width, height)) {
            times.paintedMs = msSince(start);
            break;
        }
        int status = 0;
        // Checked after the pixels, so a program that paints and then ends still counts as
        // painted. This call has reaped the child, so the function returns without endProgram,
        // whose signal could hit a reused process id.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // An end by signal is shown the way shells do it: signal 11 becomes 139.
            times.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            XCloseDisplay(display);
            return times;
        }
        // Until a window is found, an X event wakes the loop, or 5 ms pass. Painting into the file
        // sends no event, so from then on the loop polls at short intervals.
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (window)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        else
            ::poll(&connection, 1, 5);
    }
    if (pid > 0)
        endProgram(pid);
    XCloseDisplay(display);
    return times;
}

}  // namespace lockmere::bench
