#pragma once
// Settings of the user-program method: the working folder, the program and its argument text, the files
// exchanged with it and up to five extra input properties A to E. A new record has empty texts, undefined
// value -999.0, useUpscaled and useInputXYZ on and every other switch off, the property tags undefined.
// The properties themselves are run-time links (never stored; const setters). Setters return whether the
// value changed and assign only then (texts compare their contents).
//
// Archive (serialize, version 1): int32 version; CStrings dir, input, inputA, inputB, keyout, exe, args,
// output; float undef; bytes useInput, useUpscaled, useInputXYZ, useInputA, useInputB, useKeyout, useExe,
// useOutput; inputATag, inputBTag; at version 1 CStrings inputC, inputD, inputE, bytes useInputC, useInputD,
// useInputE and inputCTag, inputDTag, inputETag. A newer version throws sys::NewerVersionException*; a short
// record throws CArchiveException* and leaves the record as it was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/util/KidTag.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CString.h"

class Property;

class CELLORIA_API DsUser {
public:
    static constexpr int currentVersion = 1;

    DsUser();
    DsUser(const DsUser& other);
    DsUser& operator=(const DsUser& other);
    ~DsUser();

    void serialize(CArchive& ar);
    // The properties A to E become null.
    void resetRedundant() const;

    const CString& getDir() const { return dir_; }
    bool setDir(const CString& text);
    const CString& getInput() const { return input_; }
    bool setInput(const CString& text);
    const CString& getInputA() const { return inputA_; }
    bool setInputA(const CString& text);
    const CString& getInputB() const { return inputB_; }
    bool setInputB(const CString& text);
    const CString& getInputC() const { return inputC_; }
    bool setInputC(const CString& text);
    const CString& getInputD() const { return inputD_; }
    bool setInputD(const CString& text);
    const CString& getInputE() const { return inputE_; }
    bool setInputE(const CString& text);
    const CString& getKeyout() const { return keyout_; }
    bool setKeyout(const CString& text);
    const CString& getExe() const { return exe_; }
    bool setExe(const CString& text);
    const CString& getArgs() const { return args_; }
    bool setArgs(const CString& text);
    const CString& getOutput() const { return output_; }
    bool setOutput(const CString& text);
    float getUndef() const { return undef_; }
    bool setUndef(float value);

    KidTag getInputATag() const { return inputATag_; }
    bool setInputATag(KidTag tag);
    KidTag getInputBTag() const { return inputBTag_; }
    bool setInputBTag(KidTag tag);
    KidTag getInputCTag() const { return inputCTag_; }
    bool setInputCTag(KidTag tag);
    KidTag getInputDTag() const { return inputDTag_; }
    bool setInputDTag(KidTag tag);
    KidTag getInputETag() const { return inputETag_; }
    bool setInputETag(KidTag tag);

    const Property* getPropA() const { return propA_; }
    bool setPropA(const Property* property) const;
    const Property* getPropB() const { return propB_; }
    bool setPropB(const Property* property) const;
    const Property* getPropC() const { return propC_; }
    bool setPropC(const Property* property) const;
    const Property* getPropD() const { return propD_; }
    bool setPropD(const Property* property) const;
    const Property* getPropE() const { return propE_; }
    bool setPropE(const Property* property) const;

    bool useInput() const { return useInput_; }
    bool useInput(bool value);
    bool useUpscaled() const { return useUpscaled_; }
    bool useUpscaled(bool value);
    bool useInputXYZ() const { return useInputXYZ_; }
    bool useInputXYZ(bool value);
    bool useInputA() const { return useInputA_; }
    bool useInputA(bool value);
    bool useInputB() const { return useInputB_; }
    bool useInputB(bool value);
    bool useInputC() const { return useInputC_; }
    bool useInputC(bool value);
    bool useInputD() const { return useInputD_; }
    bool useInputD(bool value);
    bool useInputE() const { return useInputE_; }
    bool useInputE(bool value);
    bool useKeyout() const { return useKeyout_; }
    bool useKeyout(bool value);
    bool useExe() const { return useExe_; }
    bool useExe(bool value);
    bool useOutput() const { return useOutput_; }
    bool useOutput(bool value);

private:
    void serializeFields(CArchive& ar, int version);

    CString dir_;
    CString input_;
    CString inputA_;
    CString inputB_;
    CString inputC_;
    CString inputD_;
    CString inputE_;
    CString keyout_;
    CString exe_;
    CString args_;
    CString output_;
    float undef_ = -999.0f;
    KidTag inputATag_ = KidTag::undef();
    KidTag inputBTag_ = KidTag::undef();
    KidTag inputCTag_ = KidTag::undef();
    KidTag inputDTag_ = KidTag::undef();
    KidTag inputETag_ = KidTag::undef();
    mutable const Property* propA_ = nullptr;
    mutable const Property* propB_ = nullptr;
    mutable const Property* propC_ = nullptr;
    mutable const Property* propD_ = nullptr;
    mutable const Property* propE_ = nullptr;
    bool useInput_ = false;
    bool useUpscaled_ = true;
    bool useInputXYZ_ = true;
    bool useInputA_ = false;
    bool useInputB_ = false;
    bool useInputC_ = false;
    bool useInputD_ = false;
    bool useInputE_ = false;
    bool useKeyout_ = false;
    bool useExe_ = false;
    bool useOutput_ = false;
};
