#include "host/util/Messages.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace ms {
namespace {

// Non-interactive default: messages to the standard streams, one line each, never interleaved.
class DefaultSink final : public Sink {
public:
    void message(Kind kind, const CString& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kind == Kind::print) {
            std::fprintf(stdout, "%s\n", text.GetString());
            std::fflush(stdout);
            return;
        }
        std::fprintf(stderr, "%s%s\n", prefix(kind), text.GetString());
    }
    void outOfMemory() override { message(Kind::error, "Out of memory"); }
    int question(const CString&, const CString&, const std::vector<CString>&, int defaultButton) override {
        return defaultButton;
    }

private:
    static const char* prefix(Kind kind) {
        switch (kind) {
        case Kind::error: return "Error: ";
        case Kind::warning: return "Warning: ";
        case Kind::errorLog: return "Error log: ";
        case Kind::warningLog: return "Warning log: ";
        default: return "";
        }
    }
    std::mutex mutex_;
};

// Never destroyed, so that messages from static destructors still have a receiver.
DefaultSink& defaultSink() {
    static DefaultSink* instance = new DefaultSink;
    return *instance;
}

std::atomic<Sink*> installed{nullptr};

int checkedAnswer(int answer, size_t buttonCount, int defaultButton) {
    return answer >= 0 && static_cast<size_t>(answer) < buttonCount ? answer : defaultButton;
}

int ask(const CString& text, const CString& info, std::vector<CString> buttons, int defaultButton) {
    if (defaultButton < 0 || static_cast<size_t>(defaultButton) >= buttons.size()) defaultButton = 0;
    return checkedAnswer(sink().question(text, info, buttons, defaultButton), buttons.size(), defaultButton);
}

}  // namespace

Sink* setSink(Sink* newSink) {
    Sink* previous = installed.exchange(newSink, std::memory_order_acq_rel);
    return previous ? previous : &defaultSink();
}

Sink& sink() {
    Sink* current = installed.load(std::memory_order_acquire);
    return current ? *current : defaultSink();
}

bool error(const CString& text, bool) {
    sink().message(Sink::Kind::error, text);
    return false;
}

bool warning(const CString& text, bool) {
    sink().message(Sink::Kind::warning, text);
    return false;
}

bool warning(const CString& text, bool*) {
    sink().message(Sink::Kind::warning, text);
    return false;
}

bool messageLog(const CString& text) {
    sink().message(Sink::Kind::messageLog, text);
    return true;
}

bool errorLog(const CString& text) {
    sink().message(Sink::Kind::errorLog, text);
    return true;
}

bool warningLog(const CString& text) {
    sink().message(Sink::Kind::warningLog, text);
    return true;
}

void print(const CString& text) { sink().message(Sink::Kind::print, text); }

void flushErrorBuffer() { sink().flushErrorBuffer(); }

bool outOfMemory() {
    sink().outOfMemory();
    return false;
}

bool isYes(const CString& text) { return ask(text, CString(), {"&Yes", "&No"}, 1) == 0; }

int question(const CString& text, const CString& button0, const CString& button1, const CString& button2,
             int defaultButton) {
    return ask(text, CString(), {button0, button1, button2}, defaultButton);
}

int questionWithInfo(const CString& text, const CString& info, const CString& button0, const CString& button1,
                     int defaultButton) {
    return ask(text, info, {button0, button1}, defaultButton);
}

int questionWithInfo(const CString& text, const CString& info, const CString& button0, const CString& button1,
                     const CString& button2, int defaultButton) {
    return ask(text, info, {button0, button1, button2}, defaultButton);
}

void pushProgress() { sink().pushProgress(); }
void popProgress() noexcept { sink().popProgress(); }
bool progress(const CString& text) { return sink().progressText(text); }
bool progress(int done, int total) { return sink().progress(done, total); }
bool progressWorking() { return sink().progressWorking(); }

void pushCancel() { sink().pushCancel(); }
void popCancel() noexcept { sink().popCancel(); }
bool isCancelRequested() { return sink().isCancelRequested(); }
bool isCancelFlagSet() noexcept { return sink().isCancelFlagSet(); }

void pushCursor(CursorType type) { sink().pushCursor(type); }
void popCursor() noexcept { sink().popCursor(); }

}  // namespace ms
