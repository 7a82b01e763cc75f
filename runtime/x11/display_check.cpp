#include "runtime/x11/display_check.h"

#include <dirent.h>
#include <sys/resource.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace viewer {
namespace {

// Descriptors the program may need at once beyond those open at start: it
// keeps about twenty open while running (display, sound server, the
// toolkit's threads), and opens fonts and shared memory on the way.
constexpr rlim_t kDescriptorsNeeded = 64;
// As far as a low soft limit is raised: more than enough, and still well
// clear of the 1024 beyond which select() cannot watch a descriptor.
constexpr rlim_t kDescriptorsWanted = 1024;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platform names in a list such as "wayland;xcb" or "vnc:size=800x600".
std::vector<std::string> platform_names(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        std::string name(list.substr(0, std::min(list.find(':'), end)));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!name.empty()) names.push_back(name);
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

// Why no window can be shown on X11, or nothing when one can.
std::optional<std::string> x11_problem() {
    const std::string display = environment("DISPLAY");
    if (display.empty()) return "no display to show windows on (DISPLAY is not set)";
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool usable =
        xcb_connection_has_error(connection) == 0 && screen < xcb_setup_roots_length(xcb_get_setup(connection));
    xcb_disconnect(connection);
    if (usable) return std::nullopt;
    return "cannot open the display \"" + display + "\"";
}

std::size_t open_descriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return 3;
    std::size_t count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count - 1;  // the directory's own
}

}  // namespace

DisplayChoice choose_display() {
    const std::string requested = environment("QT_QPA_PLATFORM");
    const std::vector<std::string> names = platform_names(requested);
    const auto named = [&](auto&& matches) { return std::any_of(names.begin(), names.end(), matches); };
    const bool is_wayland_session =
        !environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland";
    // With nothing asked for, the toolkit tries Wayland in a Wayland session, and X11.
    const bool tries_x11 = names.empty() || named([](const std::string& n) { return n == "xcb"; });
    const bool tries_wayland =
        names.empty() ? is_wayland_session : named([](const std::string& n) { return n.starts_with("wayland"); });
    const bool tries_other = named([](const std::string& n) { return n != "xcb" && !n.starts_with("wayland"); });

    const std::optional<std::string> x11 = x11_problem();
    if (!x11) {
        if (tries_wayland && !tries_x11) setenv("QT_QPA_PLATFORM", (requested + ";xcb").c_str(), 1);
        return {std::nullopt,
                "cannot show windows on the platform \"" + (requested.empty() ? "xcb" : requested) + "\""};
    }
    if (tries_x11 && !tries_wayland && !tries_other) return {x11, *x11};
    // Wayland or another platform may still start; if none does, the reason
    // that matters to most is the display.
    return {std::nullopt,
            tries_x11 || tries_wayland ? *x11 : "cannot show windows on the platform \"" + requested + "\""};
}

std::optional<std::string> descriptor_problem() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    const rlim_t needed = open_descriptors() + kDescriptorsNeeded;
    if (limit.rlim_cur < needed && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min(limit.rlim_max, std::max(needed, kDescriptorsWanted));
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur >= needed) return std::nullopt;
    return "too few file descriptors (the limit is " + std::to_string(limit.rlim_cur) + "; it needs " +
           std::to_string(needed) + ")";
}

}  // namespace viewer
