// A program for the kit's run tests. It writes "record.txt" into its working folder: one line "arg:<a>" per
// argument, "cwd:<folder>" and "stdin:eof" or "stdin:data". Then an argument "exit=<n>" makes it exit with
// status n, "crash" ends it by SIGSEGV, "sleep=<s>" writes its pid into "pid.txt" and sleeps s seconds.
#include "ProbeRecord.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    if (!writeProbeRecord(argc, argv)) return 2;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("exit=", 0) == 0) return std::atoi(arg.c_str() + 5);
        if (arg == "crash") {
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        }
        if (arg.rfind("sleep=", 0) == 0) {
            FILE* pid = std::fopen("pid.txt.part", "w");
            if (pid) {
                std::fprintf(pid, "%d\n", static_cast<int>(getpid()));
                std::fclose(pid);
                std::rename("pid.txt.part", "pid.txt");
            }
            sleep(static_cast<unsigned>(std::atoi(arg.c_str() + 6)));
        }
    }
    return 0;
}
