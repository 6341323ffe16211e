#pragma once
// The host's message channel: errors, warnings, logs, yes/no questions, progress, cancel and the busy
// cursor. Every call goes to one process-wide, replaceable `ms::Sink`; the default one writes errors,
// warnings and log lines to stderr and `print` lines to stdout, ignores progress and cursors, never
// cancels, and answers every question with its default button (for `isYes`: "no").
//
// Results: `error`, `warning` and `outOfMemory` return false, so a failing caller can return their result;
// the log functions and `progress` return true, `progress` false once a cancel was requested.
// Thread-safe: any thread may call these functions. Installing a sink (`setSink`) while other threads are
// still reporting is the installer's responsibility; sinks themselves must be thread-safe.
#include "platform/mfc/CString.h"

#include <atomic>
#include <vector>

namespace ms {

// Busy cursors. The library passes WAIT (4).
enum CursorType { NORMAL = 0, WAIT = 4 };

// Receiver of everything the ms:: functions report. push/pop calls must not throw (they run in
// destructors). The cancel flag is what the host's cancel command sets (from any thread): loop workers read it
// per step through ms::isCancelFlagSet, one atomic load; isCancelRequested answers with it unless a sink
// overrides it, and is asked only now and then, so it may take a lock.
class Sink {
public:
    enum class Kind { error, warning, messageLog, errorLog, warningLog, print };

    virtual ~Sink() = default;

    virtual void message(Kind kind, const CString& text) = 0;
    virtual void flushErrorBuffer() {}
    virtual void outOfMemory() = 0;
    // The index of the chosen button (0 .. buttons.size() - 1); another value counts as the default.
    virtual int question(const CString& text, const CString& info, const std::vector<CString>& buttons,
                         int defaultButton) = 0;

    virtual void pushProgress() {}
    virtual void popProgress() noexcept {}
    // Each returns false when the operation is to stop.
    virtual bool progressText(const CString&) { return !isCancelRequested(); }
    virtual bool progress(int /*done*/, int /*total*/) { return !isCancelRequested(); }
    virtual bool progressWorking() { return !isCancelRequested(); }

    virtual void pushCancel() {}
    virtual void popCancel() noexcept {}
    virtual bool isCancelRequested() { return isCancelFlagSet(); }

    void setCancelFlag(bool requested) noexcept { cancelFlag_.store(requested, std::memory_order_release); }
    bool isCancelFlagSet() const noexcept { return cancelFlag_.load(std::memory_order_acquire); }
    // The flag itself, for a loop that keeps its address for the length of a batch of steps.
    const std::atomic<bool>& cancelFlag() const noexcept { return cancelFlag_; }

    virtual void pushCursor(CursorType) {}
    virtual void popCursor() noexcept {}

private:
    std::atomic<bool> cancelFlag_{false};
};

// Installs `sink` (null: the default sink) and returns the one it replaces. The sink is not owned.
Sink* setSink(Sink* sink);
Sink& sink();

// The second argument is the host's display switch; the library always passes false and this stand-in
// shows every message the same way.
bool error(const CString& text, bool flag = false);
// The bool* variant points to the host's "do not show again" switch; the library passes null and this
// stand-in neither reads nor sets it.
bool warning(const CString& text, bool flag);
bool warning(const CString& text, bool* dontShowAgain = nullptr);
bool messageLog(const CString& text);
bool errorLog(const CString& text);
bool warningLog(const CString& text);
void print(const CString& text);
void flushErrorBuffer();
bool outOfMemory();

// Yes/no question; true for "yes".
bool isYes(const CString& text);
// Questions with buttons; the result is the index of the chosen button.
int question(const CString& text, const CString& button0, const CString& button1, const CString& button2,
             int defaultButton);
int questionWithInfo(const CString& text, const CString& info, const CString& button0, const CString& button1,
                     int defaultButton);
int questionWithInfo(const CString& text, const CString& info, const CString& button0, const CString& button1,
                     const CString& button2, int defaultButton);

void pushProgress();
void popProgress() noexcept;
bool progress(const CString& text);
bool progress(int done, int total);
bool progressWorking();

void pushCancel();
void popCancel() noexcept;
bool isCancelRequested();
// The installed sink's cancel flag: one atomic load, no lock and no call of the sink, for loops that poll per
// item. A sink that overrides isCancelRequested may show a cancel only there; such loops ask it now and then.
bool isCancelFlagSet() noexcept;

void pushCursor(CursorType type);
void popCursor() noexcept;

// Scopes for the push/pop pairs: push in the constructor, pop in the destructor, also when an exception
// leaves the scope. Open them in the order cursor, progress, cancel.
class CursorScope {
public:
    explicit CursorScope(CursorType type = WAIT) { pushCursor(type); }
    ~CursorScope() { popCursor(); }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;
};

class ProgressScope {
public:
    ProgressScope() { pushProgress(); }
    ~ProgressScope() { popProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

class CancelScope {
public:
    CancelScope() { pushCancel(); }
    ~CancelScope() { popCancel(); }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;
};

// Installs a sink for the lifetime of the object and restores the previous one afterwards.
class ScopedSink {
public:
    explicit ScopedSink(Sink& installed) : previous_(setSink(&installed)) {}
    ~ScopedSink() { setSink(previous_); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    Sink* previous_;
};

}  // namespace ms
