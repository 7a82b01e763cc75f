#include "runtime/qt/startup_guard.h"

#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

namespace viewer {
namespace {

struct Held {
    std::string line_on_failure;
    QtMessageHandler previous = nullptr;
    std::mutex mutex;  // the toolkit's own threads report too
    std::vector<std::string> messages;
};

// Outlives every guard: a message being held on another thread as a guard
// ends may still look at it.
Held& held() {
    static Held instance;
    return instance;
}

[[noreturn]] void say_and_end() {
    const std::string& line = held().line_on_failure;
    // Nothing of the toolkit's is in a state to be cleaned up.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(1);
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) say_and_end();
    // Which platform plugins could not be loaded only matters when none
    // could; once the guard ends, one has.
    if (context.category != nullptr && std::string_view(context.category) == "qt.qpa.plugin") return;
    const std::lock_guard lock(held().mutex);
    held().messages.push_back(qFormatLogMessage(type, context, text).toStdString());
}

}  // namespace

StartupGuard::StartupGuard(std::string line_on_failure) {
    held().line_on_failure = std::move(line_on_failure) + "\n";
    held().previous = qInstallMessageHandler(hold);
}

StartupGuard::~StartupGuard() {
    qInstallMessageHandler(held().previous);
    std::vector<std::string> messages;
    {
        const std::lock_guard lock(held().mutex);
        messages.swap(held().messages);
    }
    for (const std::string& message : messages) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace viewer
