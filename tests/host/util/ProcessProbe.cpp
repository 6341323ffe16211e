// A program for the process tests: it shows what a started program receives and behaves as told.
//   probe record <args...>  prints "arg:<a>" per argument, "cwd:<folder>" and "stdin:eof" or "stdin:data"
//   probe exit <n>          prints "failing" on stderr and exits with status n
//   probe signal <n>        ends itself by signal n
//   probe spew <n>          prints lines "line <i>" for i = 1 .. n
//   probe sleep <s>         writes its pid into "pid.txt" in its folder, then sleeps s seconds
//   probe stubborn          ignores SIGTERM, starts a child that does too, writes both pids into "pid.txt"
//                           and sleeps 30 s
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void writePids(const std::string& pids) {
    FILE* file = std::fopen("pid.txt.part", "w");
    if (!file) return;
    std::fputs(pids.c_str(), file);
    std::fclose(file);
    std::rename("pid.txt.part", "pid.txt");  // the test sees the whole list or none
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "record") {
        for (int i = 2; i < argc; ++i) std::printf("arg:%s\n", argv[i]);
        char folder[4096];
        std::printf("cwd:%s\n", getcwd(folder, sizeof folder) ? folder : "?");
        char c;
        std::printf("stdin:%s\n", read(0, &c, 1) == 0 ? "eof" : "data");
        return 0;
    }
    if (mode == "exit") {
        std::fprintf(stderr, "failing\n");
        return n;
    }
    if (mode == "signal") {
        std::signal(n, SIG_DFL);
        std::raise(n);
        return 0;
    }
    if (mode == "spew") {
        for (int i = 1; i <= n; ++i) std::printf("line %d\n", i);
        return 0;
    }
    if (mode == "sleep") {
        writePids(std::to_string(getpid()) + "\n");
        sleep(static_cast<unsigned>(n));
        return 0;
    }
    if (mode == "stubborn") {
        std::signal(SIGTERM, SIG_IGN);
        const pid_t child = fork();
        if (child == 0) {
            sleep(30);
            _exit(0);
        }
        writePids(std::to_string(getpid()) + "\n" + std::to_string(child) + "\n");
        sleep(30);
        return 0;
    }
    return 2;
}
