#pragma once

// Drives the program from outside, as a user at a desktop would: starts it,
// finds its windows through the window manager, clicks with the pointer,
// closes windows through their frames, looks at the screen and listens to
// the sound server's null sink.  The X queries go through a connection of
// our own; the pointer and the window manager are reached with xdotool and
// wmctrl, so that every event the program sees is a real one.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace viewer::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wait long enough for the plain build, stretched for the sanitized build,
// which runs the program several times slower.
milliseconds patience(milliseconds plain);

// Calls done() every few milliseconds until it holds or the time is up.
bool poll_until(const std::function<bool()>& done, milliseconds timeout);

struct CommandResult {
    int exit_status = -1;  // -1 when the command did not exit normally
    std::string output;    // stdout and stderr together
};

// Runs a short helper command to its end.
CommandResult run_command(const std::vector<std::string>& argv);

// A child process with its stdout and stderr in a file.  The destructor
// kills it if it still runs, so no test leaves a program behind.
class Process {
public:
    // env_changes: "NAME=value" sets a variable, "-NAME" removes it.
    explicit Process(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }
    bool running();
    // The raw wait status, once the process has ended within the timeout.
    std::optional<int> wait_for_exit(milliseconds timeout);
    void terminate();
    std::string output() const;
    std::string output_path() const { return output_path_; }

private:
    bool reap(int options);

    pid_t pid_ = -1;
    Clock::time_point started_;
    std::string output_path_;
    std::optional<int> status_;
};

// Values in kB from /proc/PID/status, such as "VmRSS", "VmHWM" or "RssAnon".
long proc_status_kb(pid_t pid, const char* field);

class Desktop {
public:
    // display: as in DISPLAY; the session's own when not given.
    explicit Desktop(const std::string& display = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The process's top-level windows that are on the screen, bottom first.
    std::vector<xcb_window_t> windows_of(pid_t pid);
    // Waits until the process shows exactly `count` windows.
    bool wait_for_window_count(pid_t pid, std::size_t count, milliseconds timeout);
    // Waits for a window of the process that is not in `known`.
    std::optional<xcb_window_t> wait_for_new_window(pid_t pid, const std::vector<xcb_window_t>& known,
                                                    milliseconds timeout);

    // The title as the window manager shows it.
    std::string title(xcb_window_t window);
    // The client area in screen coordinates.
    QRect client_rect(xcb_window_t window);
    // The window with the frame that the window manager put around it, in
    // screen coordinates: the outermost window that holds it.
    QRect outer_rect(xcb_window_t window);
    // The client area as it appears on the screen.
    QImage grab(xcb_window_t window);

    void click(xcb_window_t window, QPoint client_point);
    // Asks the window manager to close the window, as its close button does.
    void close(xcb_window_t window);
    // Destroys the window from another client, as a misbehaving tool might.
    void destroy(xcb_window_t window);
    // Moves the frame's outer corner to a screen position.
    void move(xcb_window_t window, QPoint frame_corner);

private:
    xcb_atom_t atom(const char* name);
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// Watches a display for the program's next top-level window, from its
// creation to the moment the window manager takes it into a frame, which
// comes when the program maps it.  The program's own start-up, and any
// other client, stay out of the interval.
class TopLevelWatch {
public:
    explicit TopLevelWatch(const std::string& display);
    ~TopLevelWatch();
    TopLevelWatch(const TopLevelWatch&) = delete;
    TopLevelWatch& operator=(const TopLevelWatch&) = delete;

    // Call before the program starts.  Windows narrower than `min_width`
    // (the toolkit's own helpers) are passed over.
    std::optional<milliseconds> creation_to_frame(int min_width, milliseconds timeout);

private:
    xcb_connection_t* connection_ = nullptr;
};

// A second desktop beside the session's, with another window manager,
// started with desktop-session.sh and stopped when this goes.
class SideDesktop {
public:
    SideDesktop(const std::string& session_script, const std::string& window_manager);
    ~SideDesktop();
    SideDesktop(const SideDesktop&) = delete;
    SideDesktop& operator=(const SideDesktop&) = delete;

    // Empty when the desktop did not come up.
    const std::string& display() const { return display_; }

private:
    std::string script_;
    std::string dir_;
    std::string display_;
};

// Records what the program plays, from the monitor of the session's null
// sink, as 16-bit stereo at 11025 samples a second.
class SinkRecording {
public:
    // `server`, when given, is reached in place of PULSE_SERVER.
    explicit SinkRecording(const std::string& server = {});
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // Waits until the recorder has written its first samples: connecting to
    // the sound server can take a good part of a second.
    bool wait_until_recording(Clock::duration patience);

    // Stops the recorder and returns the interleaved samples.
    std::vector<std::int16_t> finish();

private:
    std::string path_;
    Process recorder_;
};

// True while some client plays into the session's sink.
bool sink_has_player();

// A sound server of the test's own, with a null sink and nothing else, that
// the test can start late, freeze or kill; a program finds it when given
// address() as PULSE_SERVER.
class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    std::string address() const { return "unix:" + dir_ + "/pulse.sock"; }
    // Starts the server and waits until it answers.
    bool start();
    // SIGSTOP: the server keeps accepting connections and never answers.
    void freeze();
    void thaw();
    void kill();
    // True while some client plays into its sink.
    bool has_player();

private:
    std::string dir_;
    std::unique_ptr<Process> server_;
};

}  // namespace viewer::e2e
