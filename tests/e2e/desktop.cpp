/*
 * Gives end-to-end tests their outside view of a running program. Children are started with
 * posix_spawnp and their stdout and stderr go to a temporary file, while an xcb connection of its
 * own finds a process's windows by _NET_WM_PID and reads titles and geometry. The pointer and the
 * window manager are driven through xdotool and wmctrl via run_command. Further helpers time
 * window creation from X events, start a second desktop through a script, record a PulseAudio null
 * sink with parec and run a private pulseaudio. Every wait goes through poll_until, with timeouts
 * widened by patience under sanitizers.
 */
#include "tests/e2e/desktop.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace viewer::e2e {
namespace {

// mkstemp fills in the XXXXXX of path in place and creates the file, which is left on disk.
// Process later opens it without O_CREAT, so the file must already exist.
std::string temporary_file(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file in " + path);
    ::close(fd);
    return path;
}

// Starts from a copy of this process's environment and applies the changes in order: "-NAME"
// removes NAME, and "NAME=value" drops any old NAME and appends the new entry. Entries are matched
// on "NAME=", so with DISPLAY=:0 and DISPLAY2=x, the change "DISPLAY=:5" replaces only the first.
std::vector<std::string> changed_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    for (const std::string& change : changes) {
        const bool remove = change.starts_with("-");
        const std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
        if (!remove) env.push_back(change);
    }
    return env;
}

// The pointers aim into the strings' own buffers, so the vector must outlive them and must not
// change size. The trailing null is the terminator that exec-style calls expect.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// A file that is missing or empty yields an empty string rather than an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Eight zero-padded hex digits after 0x: window 4194305 becomes "0x00400001", the id form passed
// to wmctrl -i.
std::string hex(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", window);
    return text;
}

// xcb replies are malloc'ed, so they are released with free; owned() also takes a null reply,
// which then stays null.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

// Under ASan or TSan every wait is five times longer: 10000 ms becomes 50000 ms.
milliseconds patience(milliseconds plain) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return plain * 5;
#else
    return plain;
#endif
}

// done() is always called at least once, even with a zero timeout, and the deadline is checked
// only after each call. So a condition that holds at once returns true at once.
bool poll_until(const std::function<bool()>& done, milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

// If the command has not exited within the wait, or was ended by a signal, exit_status stays -1.
// In the first case the Process destructor then kills it. The output must be read here, because
// the destructor deletes the file.
CommandResult run_command(const std::vector<std::string>& argv) {
    Process process(argv);
    CommandResult result;
    const std::optional<int> status = process.wait_for_exit(patience(milliseconds(10000)));
    if (status && WIFEXITED(*status)) result.exit_status = WEXITSTATUS(*status);
    result.output = process.output();
    return result;
}

// args is copied because pointers() needs non-const buffers. Descriptor 0 is /dev/null, 1 is the
// output file and 2 duplicates 1, so both streams share one file in write order. started_ is taken
// just before the spawn.
Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes)
    : output_path_(temporary_file("e2e-output")) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = changed_environment(env_changes);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_path_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    started_ = Clock::now();
    const int error = posix_spawnp(&pid_, arg_pointers[0], &actions, nullptr, arg_pointers.data(),
                                   env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // On failure pid_ is reset so that no later call signals or waits on a stale value.
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
}

// A child that never exited is killed with SIGKILL and reaped with a blocking waitpid, so no
// zombie remains. The output file is removed in every case.
Process::~Process() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    std::remove(output_path_.c_str());
}

// Once a status has been collected it is cached and waitpid is not called again. With WNOHANG,
// waitpid returns 0 while the child runs, and status_ stays empty.
bool Process::reap(int options) {
    if (status_) return true;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, options);
    if (done == pid_) status_ = status;
    return status_.has_value();
}

bool Process::running() {
    return !reap(WNOHANG);
}

// On timeout this returns an empty optional and leaves the process running.
std::optional<int> Process::wait_for_exit(milliseconds timeout) {
    poll_until([this] { return reap(WNOHANG); }, timeout);
    return status_;
}

// Only sends SIGTERM; the caller must wait for the exit itself.
void Process::terminate() {
    if (!status_) ::kill(pid_, SIGTERM);
}

std::string Process::output() const {
    return read_file(output_path_);
}

// Reads the line starting with "FIELD:". strtol skips the whitespace and stops at " kB", so
// "VmRSS:\t  12345 kB" gives 12345. The result is -1 if the field is absent or the process is
// gone.
long proc_status_kb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(prefix)) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// An empty display passes null, so xcb uses DISPLAY. root_ is the root of the first screen in the
// setup.
Desktop::Desktop(const std::string& display) {
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to the X display");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

Desktop::~Desktop() {
    xcb_disconnect(connection_);
}

// only_if_exists is 0, so the server creates the atom if needed. XCB_ATOM_NONE comes back only
// when no reply arrives.
xcb_atom_t Desktop::atom(const char* name) {
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Accepts only 32-bit-format properties, up to 4096 units. The value length is in bytes, so it is
// divided by 4 to count elements.
std::vector<std::uint32_t> Desktop::cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Keeps windows whose _NET_WM_PID equals pid and which are viewable and not override-redirect.
// Each child of root is searched breadth-first to three levels, and the search under it stops at
// the first hit. So at most one window comes from each top-level, in the stacking order of the
// query_tree reply.
std::vector<xcb_window_t> Desktop::windows_of(pid_t pid) {
    // Read from the window tree rather than from the window manager's client
    // list, which a manager without the desktop conventions, or none, lacks.
    std::vector<xcb_window_t> result;
    const xcb_atom_t pid_atom = atom("_NET_WM_PID");
    const auto children = [&](xcb_window_t parent) {
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
        if (!tree) return std::vector<xcb_window_t>{};
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
    };
    const auto viewable_of = [&](xcb_window_t window) {
        const std::vector<std::uint32_t> owner = cardinals(window, pid_atom, XCB_ATOM_CARDINAL);
        if (owner.empty() || static_cast<pid_t>(owner[0]) != pid) return false;
        auto attributes = owned(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect;
    };
    // Bottom first; a managed window sits a level or two below its frame.
    for (xcb_window_t top : children(root_)) {
        std::vector<xcb_window_t> level{top};
        // depth 0 is the top-level itself, 1 its children and 2 its grandchildren, which covers a
        // frame with an inner decoration window.
        for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
            std::vector<xcb_window_t> next;
            for (xcb_window_t window : level) {
                if (viewable_of(window)) {
                    result.push_back(window);
                    // Clearing next and breaking ends the descent below this top-level, along with
                    // any siblings left at this level.
                    next.clear();
                    break;
                }
                const std::vector<xcb_window_t> below = children(window);
                next.insert(next.end(), below.begin(), below.end());
            }
            level = std::move(next);
        }
    }
    return result;
}

// The count must be exact; each poll walks the whole tree again.
bool Desktop::wait_for_window_count(pid_t pid, std::size_t count, milliseconds timeout) {
    return poll_until([&] { return windows_of(pid).size() == count; }, timeout);
}

// If several unknown windows are present, the last in windows_of order, the highest in the stack,
// wins.
std::optional<xcb_window_t> Desktop::wait_for_new_window(pid_t pid, const std::vector<xcb_window_t>& known,
                                                         milliseconds timeout) {
    std::optional<xcb_window_t> found;
    poll_until(
        [&] {
            for (xcb_window_t window : windows_of(pid)) {
                if (std::find(known.begin(), known.end(), window) == known.end()) found = window;
            }
            return found.has_value();
        },
        timeout);
    return found;
}

std::string Desktop::title(xcb_window_t window) {
    // _NET_WM_NAME as UTF8_STRING is tried first, then WM_NAME as STRING. An absent property has
    // type NONE and falls through to the next, and the result is empty when neither exists.
    for (const auto& [name, type] : {std::pair{"_NET_WM_NAME", "UTF8_STRING"}, std::pair{"WM_NAME", "STRING"}}) {
        auto reply = owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), atom(type), 0, 4096), nullptr));
        if (reply && reply->type != XCB_ATOM_NONE) {
            const char* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
            return std::string(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        }
    }
    return {};
}

// The origin comes from translating the window's (0,0) to root, and the size from its geometry, so
// the border and any frame are excluded. A failed request gives a null rectangle.
QRect Desktop::client_rect(xcb_window_t window) {
    auto geometry = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    auto origin = owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin) return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// Climbs parents until the window whose parent is root, so its geometry x and y are already screen
// coordinates. The border counts on both sides: an 855x563 frame with border 1 gives 857x565.
QRect Desktop::outer_rect(xcb_window_t window) {
    xcb_window_t outermost = window;
    while (true) {
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, outermost), nullptr));
        if (!tree) return {};
        if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) break;
        outermost = tree->parent;
    }
    auto geometry = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, outermost), nullptr));
    if (!geometry) return {};
    const int border = geometry->border_width;
    return {geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border};
}

// Window id 0 makes Qt grab from the whole desktop at root coordinates. This needs the
// QGuiApplication made in main. The image is converted to RGB32 for per-pixel comparison.
QImage Desktop::grab(xcb_window_t window) {
    const QRect rect = client_rect(window);
    if (rect.isEmpty()) return {};
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Waits until the server reports the pointer at the target before pressing. After a 2 s wait,
// stretched, the click happens anyway.
void Desktop::click(xcb_window_t window, QPoint client_point) {
    const QPoint at = client_rect(window).topLeft() + client_point;
    // xdotool's own --sync waits forever when the pointer is already there.
    run_command({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y())});
    poll_until(
        [&] {
            auto pointer = owned(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
            return pointer && QPoint(pointer->root_x, pointer->root_y) == at;
        },
        patience(milliseconds(2000)));
    run_command({"xdotool", "mousedown", "1", "mouseup", "1"});
}

void Desktop::close(xcb_window_t window) {
    run_command({"wmctrl", "-i", "-c", hex(window)});
}

void Desktop::destroy(xcb_window_t window) {
    run_command({"xdotool", "windowclose", std::to_string(window)});
}

// wmctrl -e takes gravity,x,y,width,height, and -1 leaves the size as it is.
void Desktop::move(xcb_window_t window, QPoint frame_corner) {
    run_command({"wmctrl", "-i", "-r", hex(window), "-e",
                 "0," + std::to_string(frame_corner.x()) + "," + std::to_string(frame_corner.y()) + ",-1,-1"});
}

// SubstructureNotify on root delivers CreateNotify for new top-levels and ReparentNotify when a
// window manager moves them into a frame. The checked request waits for the server's answer; any
// error is freed and ignored.
TopLevelWatch::TopLevelWatch(const std::string& display) {
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to the X display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the selection is in force before the program starts.
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, root, XCB_CW_EVENT_MASK, &mask));
    std::free(error);
}

TopLevelWatch::~TopLevelWatch() {
    xcb_disconnect(connection_);
}

// Events are polled without blocking, with 200 µs sleeps, and stamped when read, not with server
// time. The mask 0x7f clears the bit of events sent by clients. Only the first CreateNotify at
// least min_width wide and not override-redirect is followed. The result is empty on timeout, on a
// connection error, or if nothing reparents that window.
std::optional<milliseconds> TopLevelWatch::creation_to_frame(int min_width, milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::optional<Clock::time_point> created;
    xcb_window_t window = XCB_WINDOW_NONE;
    while (Clock::now() < deadline) {
        auto event = owned(xcb_poll_for_event(connection_));
        if (!event) {
            if (xcb_connection_has_error(connection_)) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const Clock::time_point now = Clock::now();
        const int type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY && !created) {
            const auto* notice = reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
            if (notice->override_redirect || notice->width < min_width) continue;
            created = now;
            window = notice->window;
        } else if (type == XCB_REPARENT_NOTIFY && created &&
                   reinterpret_cast<const xcb_reparent_notify_event_t*>(event.get())->window == window) {
            return std::chrono::duration_cast<milliseconds>(now - *created);
        }
    }
    return std::nullopt;
}

// The script is run as "start DIR MANAGER". On a non-zero exit, display_ stays empty. The
// destructor still runs stop and removes DIR.
SideDesktop::SideDesktop(const std::string& session_script, const std::string& window_manager)
    : script_(session_script) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/e2e-desktop-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    dir_ = pattern;
    if (run_command({script_, "start", dir_, window_manager}).exit_status != 0) return;
    std::ifstream environment(dir_ + "/session.env");
    std::string line;
    while (std::getline(environment, line))
        if (line.starts_with("export DISPLAY=")) display_ = line.substr(15);
}

SideDesktop::~SideDesktop() {
    run_command({script_, "stop", dir_});
    run_command({"rm", "-rf", dir_});
}

namespace {

// exec replaces the shell with parec, so terminate()'s SIGTERM reaches the recorder itself. The
// path is single-quoted for sh.
std::string recording_command(const std::string& path) {
    return "exec parec -d viewer_sink.monitor --raw --format=s16le --rate=11025 --channels=2 "
           "--latency-msec=20 >'" + path + "'";
}

}  // namespace

// path_ is declared before recorder_, so the file exists before parec is told to write to it. An
// empty server leaves PULSE_SERVER as inherited.
SinkRecording::SinkRecording(const std::string& server)
    : path_(temporary_file("e2e-sink")),
      recorder_({"sh", "-c", recording_command(path_)},
                server.empty() ? std::vector<std::string>{} : std::vector<std::string>{"PULSE_SERVER=" + server}) {}

SinkRecording::~SinkRecording() {
    std::remove(path_.c_str());
}

// Rereads the whole file every 10 ms until it holds a byte.
bool SinkRecording::wait_until_recording(Clock::duration patience) {
    const Clock::time_point until = Clock::now() + patience;
    while (read_file(path_).empty()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The bytes are copied as host-order int16. An odd trailing byte is dropped, and left and right
// samples alternate.
std::vector<std::int16_t> SinkRecording::finish() {
    recorder_.terminate();
    recorder_.wait_for_exit(milliseconds(5000));
    const std::string bytes = read_file(path_);
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

// pactl prints one line per sink input, so non-empty output with exit status 0 means at least one
// client is playing.
bool sink_has_player() {
    const CommandResult inputs = run_command({"pactl", "list", "short", "sink-inputs"});
    return inputs.exit_status == 0 && !inputs.output.empty();
}

// Private HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME keep this server apart from the session's own.
// mkdir failures are not checked.
SoundServer::SoundServer() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/e2e-sound-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    dir_ = pattern;
    for (const char* sub : {"/home", "/runtime", "/config"}) ::mkdir((dir_ + sub).c_str(), 0700);
}

// The server is killed first, so the directory holding its socket is removed only after it is
// gone.
SoundServer::~SoundServer() {
    server_.reset();
    run_command({"rm", "-rf", dir_});
}

// -n skips the default configuration. Only a socket in dir_ with anonymous access, the null sink
// viewer_sink and module-always-sink are loaded. Each pactl info probe may take 5 s, within a 20 s
// total. A second call replaces, and so kills, the previous server.
bool SoundServer::start() {
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                                 "--use-pid-file=false", "--disable-shm=true", "-L",
                                 "module-native-protocol-unix socket=" + dir_ + "/pulse.sock auth-anonymous=1",
                                 "-L", "module-null-sink sink_name=viewer_sink", "-L", "module-always-sink"},
        std::vector<std::string>{"HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_ + "/runtime",
                                 "XDG_CONFIG_HOME=" + dir_ + "/config"});
    return poll_until(
        [&] {
            Process info({"pactl", "info"}, {"PULSE_SERVER=" + address()});
            const std::optional<int> status = info.wait_for_exit(milliseconds(5000));
            return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
        },
        milliseconds(20000));
}

// A stopped process still counts as running, because waitpid without WUNTRACED does not report
// stops.
void SoundServer::freeze() {
    if (server_ && server_->running()) ::kill(server_->pid(), SIGSTOP);
}

void SoundServer::thaw() {
    if (server_ && server_->running()) ::kill(server_->pid(), SIGCONT);
}

// Destroying the Process sends SIGKILL and reaps the server.
void SoundServer::kill() {
    server_.reset();
}

bool SoundServer::has_player() {
    Process inputs({"pactl", "list", "short", "sink-inputs"}, {"PULSE_SERVER=" + address()});
    const std::optional<int> status = inputs.wait_for_exit(patience(milliseconds(5000)));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0 && !inputs.output().empty();
}

}  // namespace viewer::e2e
