#pragma once
// Thrown (as a heap pointer, `throw new sys::NewerVersionException(name)`) when an archive holds a class
// version newer than the code can read. It carries the name of the archive's file, and its message names
// that file. The catcher owns it and calls Delete().
#include "platform/mfc/CException.h"

namespace sys {

class NewerVersionException : public CException {
public:
    explicit NewerVersionException(const CString& fileName) : fileName_(fileName) {}
    const CString& fileName() const { return fileName_; }
    CString message() const override;

private:
    CString fileName_;
};

}  // namespace sys
