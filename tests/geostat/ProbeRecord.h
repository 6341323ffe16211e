#pragma once
// What the test programs that stand in for external programs write first: "record.txt" in their working folder,
// one line "arg:<a>" per argument, "cwd:<folder>" and "stdin:eof" or "stdin:data".
#include <cstdio>

#include <unistd.h>

inline bool writeProbeRecord(int argc, char** argv) {
    FILE* record = std::fopen("record.txt", "w");
    if (!record) return false;
    for (int i = 1; i < argc; ++i) std::fprintf(record, "arg:%s\n", argv[i]);
    char folder[4096];
    std::fprintf(record, "cwd:%s\n", getcwd(folder, sizeof folder) ? folder : "?");
    char c;
    std::fprintf(record, "stdin:%s\n", read(0, &c, 1) == 0 ? "eof" : "data");
    std::fclose(record);
    return true;
}
