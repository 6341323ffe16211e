/*
 * Keeps a process-wide map from class name to run-time class record, guarded by a mutex so that
 * registerClass and FromName may run from any thread. CObject builds its own record on first use:
 * it has schema 0xFFFF and no base function, so every walk up a class chain ends there. IsKindOf
 * and IsSerializable both read the record returned by the virtual GetRuntimeClass.
 */
#include "platform/mfc/CObject.h"

#include "platform/mfc/CException.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, CRuntimeClass*> classes;
};
Registry& registry() {
    static Registry instance;
    return instance;
}
}  // namespace

// Only std::bad_alloc from the factory is turned into the memory exception; any other exception
// from a constructor passes through unchanged.
CObject* CRuntimeClass::CreateObject() const {
    if (!m_pfnCreateObject) return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
}

// A class counts as derived from itself; the walk stops when baseClass returns null, as it does
// for CObject.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->baseClass())
        if (c == base) return true;
    return false;
}

CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (!className) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(className);
    return it == r.classes.end() ? nullptr : it->second;
}

void CRuntimeClass::registerClass(CRuntimeClass* runtimeClass) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A second class registered under the same name replaces the first.
    r.classes[runtimeClass->m_lpszClassName] = runtimeClass;
}

CRuntimeClass* CObject::GetThisClass() {
    static CRuntimeClass runtimeClass{"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
    return &runtimeClass;
}
CRuntimeClass* CObject::GetRuntimeClass() const { return CObject::GetThisClass(); }
void CObject::Serialize(CArchive&) {}
bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
bool CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
