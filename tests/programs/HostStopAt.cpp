// A run of the command-line host's workflow that stops itself (SIGSTOP) at the first progress text starting with a
// given text, so that a test can end it outright (SIGKILL) at a known step, as a user's kill -9 does.
// Usage: host_stop_at TEXT APP_FOLDER PROJECT_FOLDER   (exit 0 when the run succeeded, 1 when it failed)
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "programs/celloria-host/HostWorkflow.h"

#include <csignal>
#include <string>

namespace {

class StoppingSink : public ms::RecordingSink {
public:
    explicit StoppingSink(std::string text) : text_(std::move(text)) {}
    bool progressText(const CString& text) override {
        if (std::string(text.GetString()).rfind(text_, 0) == 0) std::raise(SIGSTOP);
        return RecordingSink::progressText(text);
    }

private:
    std::string text_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    sys::setApplicationFolder(CString(argv[2]));
    StoppingSink sink(argv[1]);
    ms::ScopedSink scoped(sink);
    hostrun::RunOptions options;
    options.project = argv[3];
    return hostrun::runProject(options, nullptr) ? 0 : 1;
}
