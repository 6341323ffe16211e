#include "host/util/NewerVersionException.h"

namespace sys {

CString NewerVersionException::message() const {
    CString what = fileName_.IsEmpty() ? CString("The archive") : "The file \"" + fileName_ + "\"";
    return what + " was written by a newer version of the program and cannot be read.";
}

}  // namespace sys
