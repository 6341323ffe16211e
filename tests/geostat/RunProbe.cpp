// A program for the kit's run tests. It writes "record.txt" into its working folder: one line "arg:<a>" per
// argument, "cwd:<folder>" and "stdin:eof" or "stdin:data". Then an argument "exit=<n>" makes it exit with
// status n, "crash" ends it by SIGSEGV, "sleep=<s>" writes its pid into "pid.txt" and sleeps s seconds.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    FILE* record = std::fopen("record.txt", "w");
    if (!record) return 2;
    for (int i = 1; i < argc; ++i) std::fprintf(record, "arg:%s\n", argv[i]);
    char folder[4096];
    std::fprintf(record, "cwd:%s\n", getcwd(folder, sizeof folder) ? folder : "?");
    char c;
    std::fprintf(record, "stdin:%s\n", read(0, &c, 1) == 0 ? "eof" : "data");
    std::fclose(record);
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
