#pragma once
// The host's typed vector: a std::vector with the host's buffer archive form for elements that are plain
// bytes (numbers, tags). serializeBuffer writes the element count (MFC's compact count when mfcCount is
// set, else an int32), then, when it is positive, all elements as one raw block. Loading never trusts the
// archive: a negative count or one larger than the bytes left throws CArchiveException* before anything
// is allocated, a short block throws endOfFile, and the vector keeps its old contents on every failure.
// An allocation failure throws CMemoryException*. Not thread-safe, like std::vector.
#include "host/util/AllocationGuard.h"
#include "host/util/SerializeBuffer.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <climits>
#include <type_traits>
#include <vector>

template <class T>
class BaseVector : public std::vector<T> {
public:
    using std::vector<T>::vector;

    void serializeBuffer(CArchive& ar, bool mfcCount) requires std::is_trivially_copyable_v<T> {
        if (ar.IsStoring())
            store(ar, mfcCount);
        else
            load(ar, mfcCount);
    }

private:
    // Raw blocks go through sys::serializeBuffer in pieces that fit its int byte count.
    static void serializeRaw(CArchive& ar, T* data, size_t count) {
        const size_t perBlock = (size_t(1) << 30) / sizeof(T);
        while (count > 0) {
            size_t n = std::min(count, perBlock);
            sys::serializeBuffer(ar, data, static_cast<int>(n * sizeof(T)));
            data += n;
            count -= n;
        }
    }

    void store(CArchive& ar, bool mfcCount) {
        size_t count = this->size();
        if (mfcCount) {
            if (count > UINT32_MAX) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
            ar.WriteCount(count);
        } else {
            if (count > INT32_MAX) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
            ar << static_cast<int32_t>(count);
        }
        serializeRaw(ar, this->data(), count);
    }

    void load(CArchive& ar, bool mfcCount) {
        ULONGLONG count = 0;
        if (mfcCount) {
            count = ar.ReadCount();
        } else {
            int32_t stored = 0;
            ar >> stored;
            if (stored < 0) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
            count = static_cast<ULONGLONG>(stored);
        }
        ar.checkCount(count, sizeof(T));
        BaseVector loaded;
        sys::guardedAllocation([&] { loaded.resize(static_cast<size_t>(count)); });
        serializeRaw(ar, loaded.data(), loaded.size());
        this->swap(loaded);
    }
};
