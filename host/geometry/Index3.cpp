/*
 * Formats an index as text; each component is widened to int64 before one is added, so the largest
 * int32 still prints correctly when counted from 1.
 */
#include "host/geometry/Index3.h"

#include "platform/mfc/CString.h"

#include <string>

namespace {

std::string index3ComponentText(int32_t value, bool oneBased) {
    if (!isIntDef(value)) return "undef";
    return std::to_string(int64_t(value) + (oneBased ? 1 : 0));
}

}  // namespace

CString Index3::getString(bool oneBased) const {
    const std::string text = "(" + index3ComponentText(i, oneBased) + "," + index3ComponentText(j, oneBased) + "," +
                             index3ComponentText(k, oneBased) + ")";
    return CString(text.c_str());
}
