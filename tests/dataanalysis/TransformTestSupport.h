#pragma once
// Archive, byte and chain helpers of the transformation tests.
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "platform/mfc/CArchive.h"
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

// Builds expected archive bytes field by field.
class ByteWriter {
public:
    ByteWriter& i32(int32_t v) { return raw(&v, 4); }
    ByteWriter& u32(uint32_t v) { return raw(&v, 4); }
    ByteWriter& u16(uint16_t v) { return raw(&v, 2); }
    ByteWriter& f32(float v) { return raw(&v, 4); }
    ByteWriter& f64(double v) { return raw(&v, 8); }
    ByteWriter& u8(uint8_t v) { return raw(&v, 1); }
    // A short CString: one length byte, then the characters.
    ByteWriter& text(const std::string& s) {
        u8(static_cast<uint8_t>(s.size()));
        return raw(s.data(), s.size());
    }
    // The base record of a step: version 0, name, colour as 0x00BBGGRR, active flag.
    ByteWriter& base(const std::string& name, uint32_t color, bool active = true) {
        return i32(0).text(name).u32(color).u8(active ? 1 : 0);
    }
    // An MFC object record of a new class: 0xFFFF, schema, name length (WORD) and name.
    ByteWriter& newClass(const std::string& name, uint16_t schema = 1) {
        u16(0xFFFF).u16(schema).u16(static_cast<uint16_t>(name.size()));
        return raw(name.data(), name.size());
    }
    ByteWriter& append(const Bytes& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    ByteWriter& raw(const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    Bytes bytes_;
};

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
