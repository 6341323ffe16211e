#pragma once
// A text file read line by line from bytes held in memory: texts the host already holds, tests and fuzzing
// read through the same CStdioFile interface as files on disk. Not thread-safe.
#include "platform/mfc/CFile.h"

#include <cstdio>
#include <string>
#include <utility>

class CStdioMemFile : public CStdioFile {
public:
    explicit CStdioMemFile(std::string bytes) : bytes_(std::move(bytes)) {
        // An empty buffer reads as an empty file.
        stream_ = bytes_.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes_.data(), bytes_.size(), "rb");
    }
    ~CStdioMemFile() override {
        if (stream_) std::fclose(stream_);
        stream_ = nullptr;
    }

private:
    std::string bytes_;
};
