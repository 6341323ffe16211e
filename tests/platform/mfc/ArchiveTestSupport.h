#pragma once
// Helpers of the archive tests: store into memory, load from bytes, catch the archive exception.
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

inline Bytes storeToBytes(const std::function<void(CArchive&)>& write, int bufferSize = 4096) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, bufferSize);
    write(ar);
    ar.Close();
    return file.bytes();
}

inline void loadFromBytes(const Bytes& bytes, const std::function<void(CArchive&)>& read, int bufferSize = 4096) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, bufferSize);
    read(ar);
    ar.Close();
}

// Cause of the CArchiveException* that `run` throws (the exception is deleted), or -1 when it throws none.
inline int archiveCause(const std::function<void()>& run) {
    try {
        run();
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
