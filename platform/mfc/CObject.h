#pragma once
// CObject and CRuntimeClass of the MFC stand-in: run-time class information, serial registration and
// dynamic creation by class name (used when an archive names a class).
//
// Registration: IMPLEMENT_SERIAL registers the class with the process-wide registry when the shared
// library that holds the class is loaded. The registry is a function-local static, so registration is
// safe from the order of static initialisation. Registration and lookup are thread-safe.
#include "platform/mfc/MfcTypes.h"

class CArchive;
class CObject;

struct MFC_API CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                         // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();        // null: no dynamic creation
    CRuntimeClass* (*m_pfnGetBaseClass)();  // null for CObject

    // A new object of this class; throws CMemoryException* when memory runs out, null when the class
    // cannot be created dynamically.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    CRuntimeClass* baseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }

    // Registered serialisable class of that name, or null.
    static CRuntimeClass* FromName(const char* className);
    static void registerClass(CRuntimeClass* runtimeClass);
};

// Registers a class when its library loads.
struct MFC_API CRuntimeClassRegistrar {
    explicit CRuntimeClassRegistrar(CRuntimeClass* runtimeClass) { CRuntimeClass::registerClass(runtimeClass); }
};

class MFC_API CObject {
public:
    virtual ~CObject() = default;
    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* runtimeClass) const;
    bool IsSerializable() const;

    // Ownership of objects an archive creates while loading. The archive calls archiveRetain once on every
    // object it creates; a reference-counted class takes a reference and returns true, and the archive
    // gives it back with archiveRelease when it closes (freeing objects nobody else took). A plain CObject
    // returns false and belongs to whoever receives it from ReadObject.
    virtual bool archiveRetain() { return false; }
    virtual void archiveRelease() {}

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)       \
public:                                   \
    static CRuntimeClass* GetThisClass(); \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define CELLORIA_MFC_CAT2(a, b) a##b
#define CELLORIA_MFC_CAT(a, b) CELLORIA_MFC_CAT2(a, b)

#define IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create_fn)                                            \
    CRuntimeClass* class_name::GetThisClass() {                                                                     \
        static CRuntimeClass runtimeClass{#class_name, static_cast<int>(sizeof(class_name)), (schema), (create_fn), \
                                          &base_name::GetThisClass};                                                \
        return &runtimeClass;                                                                                       \
    }                                                                                                               \
    CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                 \
    CObject* class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, &class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                              \
    CObject* class_name::CreateObject() { return new class_name; }                   \
    IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, &class_name::CreateObject) \
    static const CRuntimeClassRegistrar CELLORIA_MFC_CAT(celloriaClassRegistrar_,    \
                                                         __COUNTER__)(class_name::GetThisClass());
