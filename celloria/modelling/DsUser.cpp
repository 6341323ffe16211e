/*
 * Archives the user-program settings and sets each of them with change reporting. serialize checks
 * the version, then reads or writes through serializeThroughCopy and passes that version to
 * serializeFields, which walks the archive layout in a fixed order. resetRedundant only nulls the
 * five run-time property links, which are never archived; the tags that name those properties
 * stay.
 */
#include "celloria/modelling/DsUser.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/util/AssignChanged.h"

DsUser::DsUser() = default;
DsUser::DsUser(const DsUser& other) = default;
DsUser& DsUser::operator=(const DsUser& other) = default;
DsUser::~DsUser() = default;

void DsUser::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    // The version is passed as an argument, because this record keeps no version field of its own.
    serializeThroughCopy(ar, *this, [&](DsUser& record) { record.serializeFields(ar, version); });
}

void DsUser::serializeFields(CArchive& ar, int version) {
    // The order of each braced list is the archive order: reordering one changes the layout and
    // misreads every stored record.
    for (CString* text : {&dir_, &input_, &inputA_, &inputB_, &keyout_, &exe_, &args_, &output_})
        serializeTag(ar, *text);
    // The float undefined value sits between the eight texts and the eight switches.
    serializeValue(ar, undef_);
    for (bool* flag :
         {&useInput_, &useUpscaled_, &useInputXYZ_, &useInputA_, &useInputB_, &useKeyout_, &useExe_, &useOutput_})
        serializeValue(ar, *flag);
    serializeTag(ar, inputATag_);
    serializeTag(ar, inputBTag_);
    // A version 0 record ends after the A and B tags, so on load the C to E texts, switches and
    // tags are not read; a store writes every field.
    if (version < 1) return;
    for (CString* text : {&inputC_, &inputD_, &inputE_}) serializeTag(ar, *text);
    for (bool* flag : {&useInputC_, &useInputD_, &useInputE_}) serializeValue(ar, *flag);
    serializeTag(ar, inputCTag_);
    serializeTag(ar, inputDTag_);
    serializeTag(ar, inputETag_);
}

// Only the links are cleared; the tags, switches and texts stay as they are.
void DsUser::resetRedundant() const {
    propA_ = nullptr;
    propB_ = nullptr;
    propC_ = nullptr;
    propD_ = nullptr;
    propE_ = nullptr;
}

// Each setter passes its field and the new value to assignChanged and returns its result; none of
// them checks the value itself.
bool DsUser::setDir(const CString& text) { return assignChanged(dir_, text); }
bool DsUser::setInput(const CString& text) { return assignChanged(input_, text); }
bool DsUser::setInputA(const CString& text) { return assignChanged(inputA_, text); }
bool DsUser::setInputB(const CString& text) { return assignChanged(inputB_, text); }
bool DsUser::setInputC(const CString& text) { return assignChanged(inputC_, text); }
bool DsUser::setInputD(const CString& text) { return assignChanged(inputD_, text); }
bool DsUser::setInputE(const CString& text) { return assignChanged(inputE_, text); }
bool DsUser::setKeyout(const CString& text) { return assignChanged(keyout_, text); }
bool DsUser::setExe(const CString& text) { return assignChanged(exe_, text); }
bool DsUser::setArgs(const CString& text) { return assignChanged(args_, text); }
bool DsUser::setOutput(const CString& text) { return assignChanged(output_, text); }
bool DsUser::setUndef(float value) { return assignChanged(undef_, value); }

bool DsUser::setInputATag(KidTag tag) { return assignChanged(inputATag_, tag); }
bool DsUser::setInputBTag(KidTag tag) { return assignChanged(inputBTag_, tag); }
bool DsUser::setInputCTag(KidTag tag) { return assignChanged(inputCTag_, tag); }
bool DsUser::setInputDTag(KidTag tag) { return assignChanged(inputDTag_, tag); }
bool DsUser::setInputETag(KidTag tag) { return assignChanged(inputETag_, tag); }

// These are const because the links are mutable run-time state outside the archive.
bool DsUser::setPropA(const Property* property) const { return assignChanged(propA_, property); }
bool DsUser::setPropB(const Property* property) const { return assignChanged(propB_, property); }
bool DsUser::setPropC(const Property* property) const { return assignChanged(propC_, property); }
bool DsUser::setPropD(const Property* property) const { return assignChanged(propD_, property); }
bool DsUser::setPropE(const Property* property) const { return assignChanged(propE_, property); }

bool DsUser::useInput(bool value) { return assignChanged(useInput_, value); }
bool DsUser::useUpscaled(bool value) { return assignChanged(useUpscaled_, value); }
bool DsUser::useInputXYZ(bool value) { return assignChanged(useInputXYZ_, value); }
bool DsUser::useInputA(bool value) { return assignChanged(useInputA_, value); }
bool DsUser::useInputB(bool value) { return assignChanged(useInputB_, value); }
bool DsUser::useInputC(bool value) { return assignChanged(useInputC_, value); }
bool DsUser::useInputD(bool value) { return assignChanged(useInputD_, value); }
bool DsUser::useInputE(bool value) { return assignChanged(useInputE_, value); }
bool DsUser::useKeyout(bool value) { return assignChanged(useKeyout_, value); }
bool DsUser::useExe(bool value) { return assignChanged(useExe_, value); }
bool DsUser::useOutput(bool value) { return assignChanged(useOutput_, value); }
