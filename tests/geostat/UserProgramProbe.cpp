// A user program for the user-program method's tests. It writes "record.txt" into its working folder: one line
// "arg:<a>" per argument, "cwd:<folder>" and "stdin:eof" or "stdin:data". Then, by its first argument:
// "none" writes nothing; "mean <data> <keyout> <undef>" writes "out.dat" with the mean of the last column of
// the data file's records in every record the keyout file marks 1 and <undef> in the others; any other first
// argument names a file that is copied to "out.dat". A later argument "exit=<n>" makes it exit with status n.
#include "ProbeRecord.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The records of a GeoEAS file (title, variable count, names skipped).
std::vector<std::string> readRecords(const char* name) {
    std::ifstream in(name);
    std::string line;
    std::getline(in, line);
    int count = 0;
    if (!std::getline(in, line)) return {};
    count = std::atoi(line.c_str());
    for (int n = 0; n < count; ++n) std::getline(in, line);
    std::vector<std::string> records;
    while (std::getline(in, line)) records.push_back(line);
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    if (!writeProbeRecord(argc, argv)) return 2;

    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "mean" && argc > 4) {
        double sum = 0.0;
        int count = 0;
        for (const std::string& r : readRecords(argv[2])) {
            std::istringstream words(r);
            std::string word, last;
            while (words >> word) last = word;
            if (last.empty()) continue;
            sum += std::atof(last.c_str());
            ++count;
        }
        const double mean = count > 0 ? sum / count : 0.0;
        std::ofstream out("out.dat");
        out << "mean\n1\nValue\n";
        for (const std::string& r : readRecords(argv[3]))
            out << (std::atoi(r.c_str()) == 1 ? std::to_string(mean) : argv[4]) << "\n";
    } else if (mode != "none" && !mode.empty()) {
        std::ifstream in(mode);
        if (in) {
            std::ofstream out("out.dat");
            out << in.rdbuf();
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("exit=", 0) == 0) return std::atoi(arg.c_str() + 5);
    }
    return 0;
}
