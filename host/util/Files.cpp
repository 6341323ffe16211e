#include "host/util/Files.h"

#include "host/util/Messages.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sys {
namespace {

// The C calls stop at a NUL: a name holding one would name another file.
bool isUsable(const CString& name) { return !name.IsEmpty() && name.str().find('\0') == std::string::npos; }

}  // namespace

bool exists(const CString& path) {
    if (!isUsable(path)) return false;
    std::error_code error;
    const bool found = std::filesystem::exists(std::filesystem::path(path.str()), error);
    return !error && found;
}

bool remove(const CString& name, bool report) {
    if (isUsable(name) && ::unlink(name) == 0) return true;
    if (report) ms::error("Can not remove the file " + name);
    return false;
}

bool isDirectory(const CString& path) {
    struct stat info {};
    return isUsable(path) && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool setCurrentDirectory(const CString& folder) { return isUsable(folder) && ::chdir(folder) == 0; }

CString getLongPathName(const CString& path) {
    char* resolved = isUsable(path) ? ::realpath(path, nullptr) : nullptr;
    if (!resolved) return path;
    CString result(resolved);
    std::free(resolved);
    return result;
}

bool findUniqueTempPath(CString& path, const CString& parent) {
    if (!parent.IsEmpty() && !isUsable(parent)) return false;
    std::string folder = parent.str();
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && tmp[0] == '/' && isDirectory(tmp) ? tmp : "/tmp";
    }
    if (folder.back() != '/') folder += '/';
    std::string pattern = folder + "celloria-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;  // mkdtemp makes the folder with mode 0700
    path = getLongPathName(CString(pattern));
    return true;
}

std::vector<std::string> splitCommandLine(const CString& commandLine) {
    std::vector<std::string> arguments;
    const std::string& text = commandLine.str();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string argument;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ' ' || c == '\t'))
                break;
            else
                argument += c;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto pollInterval = std::chrono::milliseconds(50);
constexpr auto killDelay = std::chrono::seconds(2);
constexpr size_t keptOutput = 4096;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The file that exec runs for a program name: the name itself when it holds a '/', else the first executable file
// of that name in the folders of PATH (as the shell finds it); empty when there is none.
std::string programPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* variable = std::getenv("PATH");
    const std::string folders = variable ? variable : "/bin:/usr/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// Ends a child that could not start its program, telling the parent why through `report`.
[[noreturn]] void failStart(int report, int error) {
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// The child's side of a start, between fork and exec: only calls that are safe there in a process with threads.
// A failure writes its errno to `report` (closed by a successful exec) and ends the child.
[[noreturn]] void startChild(const char* path, char* const* argv, const char* folder, int output, int report, int maxFd,
                             pid_t parent) {
    ::setpgid(0, 0);
    // The program ends with the host: a host killed without a chance to end it (SIGKILL) leaves no engine running
    // on. A host that ended before this took effect is seen by its parent having changed.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failStart(report, errno);
    if (::getppid() != parent) ::_exit(127);
    if (folder && ::chdir(folder) != 0) failStart(report, errno);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0) failStart(report, errno);
    if (input != STDIN_FILENO) {
        ::dup2(input, STDIN_FILENO);
        ::close(input);
    }
    if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0) failStart(report, errno);
    // Nothing else of the host reaches the program; `report` closes at the exec.
    for (int fd = STDERR_FILENO + 1; fd < report; ++fd) ::close(fd);
    if (::close_range(unsigned(report) + 1, ~0U, 0) != 0)
        for (int fd = report + 1; fd < maxFd; ++fd) ::close(fd);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD})
        ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, environ);
    failStart(report, errno);
}

// The child of one run: its pipe and its reaping. Whatever way the run ends (also by an exception), the
// destructor leaves no child of ours behind.
class Child {
public:
    Child(pid_t pid, int pipe) : pid_(pid), pipe_(pipe) {}
    ~Child() {
        if (reaped_) return;
        ::kill(-pid_, SIGKILL);
        waitBlocking();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads what the pipe holds now into the kept output.
    void drain(std::string& kept) {
        char buffer[4096];
        while (pipe_.get() >= 0) {
            const ssize_t n = ::read(pipe_.get(), buffer, sizeof buffer);
            if (n > 0) {
                kept.append(buffer, static_cast<size_t>(n));
                if (kept.size() > 2 * keptOutput) kept.erase(0, kept.size() - keptOutput);
            } else if (n == 0) {
                pipe_.close();  // every writer has closed its end
            } else if (errno != EINTR) {
                return;  // EAGAIN: nothing more for now
            }
        }
    }
    // Waits up to `timeout` for output; returns at once when the pipe is closed.
    void waitForOutput(Clock::duration timeout) {
        const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
        if (pipe_.get() < 0) {
            ::poll(nullptr, 0, ms > 0 ? ms : 0);
            return;
        }
        pollfd entry{pipe_.get(), POLLIN, 0};
        ::poll(&entry, 1, ms > 0 ? ms : 0);
    }
    bool tryReap() {
        if (reaped_) return true;
        pid_t r;
        do r = ::waitpid(pid_, &status_, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid_) reaped_ = true;
        if (r < 0 && errno == ECHILD) reaped_ = statusLost_ = true;  // reaped elsewhere (SIGCHLD ignored)
        return reaped_;
    }
    void waitBlocking() {
        if (reaped_) return;
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {}
        reaped_ = true;
    }
    // True while a process of the child's group lives (the child before it is reaped, or one it started).
    bool groupAlive() const { return ::kill(-pid_, 0) == 0; }
    void signalGroup(int signal) const { ::kill(-pid_, signal); }
    int status() const { return status_; }
    // True when the child ended but its status could not be collected: it is then not known to have succeeded.
    bool isStatusLost() const { return statusLost_; }

private:
    pid_t pid_;
    Fd pipe_;
    int status_ = 0;
    bool reaped_ = false;
    bool statusLost_ = false;
};

// SIGTERM to the group, SIGKILL to whatever of it is left after killDelay, and the child reaped.
void terminate(Child& child, std::string& kept) {
    child.signalGroup(SIGTERM);
    const auto deadline = Clock::now() + killDelay;
    while (Clock::now() < deadline) {
        child.drain(kept);  // a child that writes while it ends must not block on a full pipe
        if (child.tryReap() && !child.groupAlive()) return;
        child.waitForOutput(pollInterval);
    }
    child.signalGroup(SIGKILL);
    child.waitBlocking();
}

CString tail(const std::string& kept) {
    return CString(kept.size() > keptOutput ? kept.substr(kept.size() - keptOutput) : kept);
}

}  // namespace

bool runProcess(const CString& application, const CString& commandLine, bool /*wait*/, bool /*windowFlag*/,
                bool* started, const CString& folder, int* exitCode, CString* output) {
    if (started) *started = false;
    if (exitCode) *exitCode = -1;
    if (output) output->Empty();

    std::vector<std::string> arguments = splitCommandLine(commandLine);
    const std::string program =
        application.IsEmpty() ? (arguments.empty() ? std::string() : arguments.front()) : application.str();
    if (arguments.empty()) arguments.push_back(program);
    if (program.empty()) {
        ms::messageLog("No program to start in the command line \"" + commandLine + "\"");
        return false;
    }
    if (!isUsable(program) || commandLine.str().find('\0') != std::string::npos ||
        (!folder.IsEmpty() && !isUsable(folder))) {
        ms::messageLog("A NUL character in the program, its arguments or its folder: " + CString(program) +
                       " is not started");
        return false;
    }
    if (ms::isCancelRequested()) return false;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ms::messageLog("Can not make the output pipe for " + CString(program));
        return false;
    }
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

    // The program path as posix_spawnp would search it: a name without '/' is looked up in PATH here, so that the
    // child after fork only makes calls that are safe there.
    const std::string path = programPath(program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int reportEnds[2];  // the child's errno when it cannot start the program; closed by a successful exec
    if (::pipe2(reportEnds, O_CLOEXEC) != 0) {
        ms::messageLog("Can not make the output pipe for " + CString(program));
        return false;
    }
    Fd reportRead(reportEnds[0]);
    Fd reportWrite(reportEnds[1]);
    rlimit files{};
    const int maxFd =
        ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < rlim_t(INT_MAX)
            ? int(files.rlim_cur)
            : 65536;
    const pid_t parent = ::getpid();
    // Every signal stays blocked across fork, so that no handler of this process runs in the child before the
    // child has reset them.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    if (pid == 0)
        startChild(path.c_str(), argv.data(), folder.IsEmpty() ? nullptr : folder.GetString(), writeEnd.get(),
                   reportWrite.get(), maxFd, parent);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        ms::messageLog("Can not start " + CString(program) + ": " +
                       CString(std::generic_category().message(forkError)));
        return false;
    }
    // Also set here, so that the group exists before anything signals it.
    ::setpgid(pid, pid);
    reportWrite.close();
    int childError = 0;
    ssize_t got;
    do got = ::read(reportRead.get(), &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
    if (got == ssize_t(sizeof childError)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        ms::messageLog("Can not start " + CString(program) + ": " +
                       CString(std::generic_category().message(childError)));
        return false;
    }
    if (started) *started = true;
    writeEnd.close();  // the child holds its own copy; the pipe ends when every writer has closed it

    Child child(pid, readEnd.release());
    std::string kept;
    auto nextCheck = Clock::now();
    bool cancelled = false;
    while (!child.tryReap()) {
        child.drain(kept);
        if (Clock::now() >= nextCheck) {
            if (!ms::progressWorking() || ms::isCancelRequested()) {
                cancelled = true;
                break;
            }
            nextCheck = Clock::now() + pollInterval;
        }
        child.waitForOutput(nextCheck - Clock::now());
    }
    if (cancelled) {
        terminate(child, kept);
        if (output) *output = tail(kept);
        return false;
    }
    child.drain(kept);
    if (output) *output = tail(kept);

    if (child.isStatusLost()) {
        ms::messageLog("The exit status of " + CString(program) + " is not known");
        return false;
    }
    const int status = child.status();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    if (exitCode) *exitCode = code;
    if (code == 0) return true;
    CString report = WIFSIGNALED(status)
                         ? CString(program) + " was ended by signal " + CString(std::to_string(WTERMSIG(status)))
                         : CString(program) + " ended with exit status " + CString(std::to_string(code));
    const CString text = tail(kept);
    if (!text.IsEmpty()) report += "; its last output:\n" + text;
    ms::messageLog(report);
    return false;
}

}  // namespace sys
