#pragma once
// Test hook: a message sink that records every call in order and can be steered. Events are recorded as
// a kind and a text ("error" + the message; "progress" + "done/total"; "pushCursor" + the cursor type;
// "question" + the question text; push/pop events with an empty text). Cancel polls are not recorded.
// It can request a cancel after N progress reports (progress, progressText and progressWorking all count)
// and answers questions from a script, then with a default answer. Thread-safe.
// Install it with ms::ScopedSink.
#include "host/util/Messages.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace ms {

class RecordingSink : public Sink {
public:
    struct Event {
        std::string kind;
        std::string text;
    };

    void message(Kind kind, const CString& text) override;
    void flushErrorBuffer() override;
    void outOfMemory() override;
    int question(const CString& text, const CString& info, const std::vector<CString>& buttons,
                 int defaultButton) override;

    void pushProgress() override;
    void popProgress() noexcept override;
    bool progressText(const CString& text) override;
    bool progress(int done, int total) override;
    bool progressWorking() override;

    void pushCancel() override;
    void popCancel() noexcept override;

    void pushCursor(CursorType type) override;
    void popCursor() noexcept override;

    // Steering.
    // The next n progress reports return true; from the n-th on isCancelRequested is true, and every
    // later report returns false. n <= 0 requests the cancel at once.
    void cancelAfter(int n);
    void requestCancel() { setCancelFlag(true); }
    void clearCancel();
    // Answers for the next questions, in order: a button index.
    void scriptAnswer(int button);
    // For isYes: "yes" is button 0, "no" button 1.
    void scriptYes(bool yes) { scriptAnswer(yes ? 0 : 1); }
    // Answer once the script is used up; -1 (the start value) answers with the question's default button.
    void setDefaultAnswer(int button);

    // Inspection.
    std::vector<Event> events() const;
    std::vector<std::string> kinds() const;
    // "kind" or "kind: text".
    std::vector<std::string> lines() const;
    std::vector<std::string> texts(const std::string& kind) const;
    int count(const std::string& kind) const;
    int progressReports() const { return progressReports_.load(); }
    // True when every push was popped and no pop came without its push.
    bool isBalanced() const;
    void clear();

private:
    void record(const char* kind, std::string text = std::string());
    // A push or pop event and the depth of its stack; a pop below zero marks the record unbalanced.
    void recordPush(const char* kind, int& depth, std::string text = std::string());
    void recordPop(const char* kind, int& depth) noexcept;
    bool countProgress();

    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::deque<int> answers_;
    int defaultAnswer_ = -1;
    int progressDepth_ = 0;
    int cancelDepth_ = 0;
    int cursorDepth_ = 0;
    bool unbalanced_ = false;
    std::atomic<int> progressReports_{0};
    std::atomic<int> cancelAfter_{0};  // 0: never
};

}  // namespace ms
