#pragma once
// Archive, byte and chain helpers of the transformation tests.
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "platform/mfc/CArchive.h"
#include "tests/fixtures/ByteWriter.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dttest {

using Bytes = std::vector<BYTE>;

inline Bytes storeWith(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return file.bytes();
}

inline void loadWith(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SetFilePath("/projects/zone.arc");
    CArchive ar(&file, CArchive::load);
    read(ar);
    ar.Close();
}

using fixtures::ByteWriter;

// Runs `read` and returns the cause of the archive exception it throws, -1 when it throws none.
inline int archiveCause(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    try {
        loadWith(bytes, read);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// [logarithm, scale 2 shift 0]: back of v is exp(2 v), and a delta d at v becomes 2 d exp(2 v).
inline DataTransformations logScale() {
    DataTransformations chain;
    chain.pushBack(DTLogarithmic::create().get());
    shared::Ptr<DTScaleShift> scale = DTScaleShift::create();
    scale->setScaleFactor(2.0);
    chain.pushBack(scale.get());
    return chain;
}

}  // namespace dttest
