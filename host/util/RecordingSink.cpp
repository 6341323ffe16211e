/*
 * Records each sink call as an event (a kind name and a text) under one mutex, so the inspection
 * methods see calls in the order they arrived. Push and pop calls also move a per-stack depth
 * counter, and isBalanced reads those counters together with a flag that is set when a depth drops
 * below zero. All three progress reports go through countProgress, which counts them atomically
 * and raises the cancel flag once the count reaches the limit set by cancelAfter. question takes
 * answers from the scripted queue first, then from the default answer. clear resets events,
 * script, depths, counters and the cancel flag together.
 */
#include "host/util/RecordingSink.h"

namespace ms {
namespace {

// A Kind value not listed in the switch is recorded as "message".
const char* kindName(Sink::Kind kind) {
    switch (kind) {
    case Sink::Kind::error: return "error";
    case Sink::Kind::warning: return "warning";
    case Sink::Kind::messageLog: return "messageLog";
    case Sink::Kind::errorLog: return "errorLog";
    case Sink::Kind::warningLog: return "warningLog";
    case Sink::Kind::print: return "print";
    }
    return "message";
}

}  // namespace

void RecordingSink::record(const char* kind, std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({kind, std::move(text)});
}

void RecordingSink::message(Kind kind, const CString& text) { record(kindName(kind), text.str()); }
void RecordingSink::flushErrorBuffer() { record("flushErrorBuffer"); }
void RecordingSink::outOfMemory() { record("outOfMemory"); }

// Only the question text is recorded; info and buttons are ignored. The lock covers both the
// record and the pop, so two threads asking at once each take a distinct scripted answer. Example:
// with the default answer at -1, defaultButton 2 and an empty script, the call returns 2.
int RecordingSink::question(const CString& text, const CString&, const std::vector<CString>&, int defaultButton) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({"question", text.str()});
    if (!answers_.empty()) {
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return defaultAnswer_ >= 0 ? defaultAnswer_ : defaultButton;
}

void RecordingSink::recordPush(const char* kind, int& depth, std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({kind, std::move(text)});
    ++depth;
}

void RecordingSink::recordPop(const char* kind, int& depth) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({kind, {}});
    // The depth still goes negative, so a later push brings it back toward zero, but the
    // unbalanced flag stays set until clear.
    if (--depth < 0) unbalanced_ = true;
}

void RecordingSink::pushProgress() { recordPush("pushProgress", progressDepth_); }
void RecordingSink::popProgress() noexcept { recordPop("popProgress", progressDepth_); }

bool RecordingSink::countProgress() {
    // The cancel state is read before the counter moves, so the report that reaches the limit
    // still returns true and only later ones return false. Example: cancelAfter(2) at 0 reports
    // sets the limit to 2; report 1 returns true, report 2 sets the flag and returns true, report
    // 3 returns false.
    bool wasCancelled = isCancelRequested();
    int seen = progressReports_.fetch_add(1) + 1;
    int limit = cancelAfter_.load();
    if (limit > 0 && seen >= limit) setCancelFlag(true);
    return !wasCancelled;
}

bool RecordingSink::progressText(const CString& text) {
    record("progressText", text.str());
    return countProgress();
}

bool RecordingSink::progress(int done, int total) {
    record("progress", std::to_string(done) + "/" + std::to_string(total));
    return countProgress();
}

bool RecordingSink::progressWorking() {
    record("progressWorking");
    return countProgress();
}

void RecordingSink::pushCancel() { recordPush("pushCancel", cancelDepth_); }
void RecordingSink::popCancel() noexcept { recordPop("popCancel", cancelDepth_); }

void RecordingSink::pushCursor(CursorType type) {
    recordPush("pushCursor", cursorDepth_, std::to_string(static_cast<int>(type)));
}
void RecordingSink::popCursor() noexcept { recordPop("popCursor", cursorDepth_); }

void RecordingSink::cancelAfter(int n) {
    if (n <= 0) {
        requestCancel();
        return;
    }
    // The limit is an absolute report count, so reports made before this call do not use up n.
    cancelAfter_.store(progressReports_.load() + n);
}

void RecordingSink::clearCancel() {
    // Zero disables the limit check in countProgress.
    cancelAfter_.store(0);
    setCancelFlag(false);
}

void RecordingSink::scriptAnswer(int button) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(button);
}

void RecordingSink::setDefaultAnswer(int button) {
    std::lock_guard<std::mutex> lock(mutex_);
    defaultAnswer_ = button;
}

// A copy taken under the lock; kinds, lines, texts and count loop over this snapshot without
// holding the mutex.
std::vector<RecordingSink::Event> RecordingSink::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

std::vector<std::string> RecordingSink::kinds() const {
    std::vector<std::string> out;
    for (const Event& e : events()) out.push_back(e.kind);
    return out;
}

std::vector<std::string> RecordingSink::lines() const {
    std::vector<std::string> out;
    for (const Event& e : events()) out.push_back(e.text.empty() ? e.kind : e.kind + ": " + e.text);
    return out;
}

std::vector<std::string> RecordingSink::texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const Event& e : events())
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

int RecordingSink::count(const std::string& kind) const {
    int n = 0;
    for (const Event& e : events())
        if (e.kind == kind) ++n;
    return n;
}

bool RecordingSink::isBalanced() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !unbalanced_ && progressDepth_ == 0 && cancelDepth_ == 0 && cursorDepth_ == 0;
}

void RecordingSink::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    answers_.clear();
    progressDepth_ = cancelDepth_ = cursorDepth_ = 0;
    unbalanced_ = false;
    progressReports_.store(0);
    cancelAfter_.store(0);
    setCancelFlag(false);
}

}  // namespace ms
