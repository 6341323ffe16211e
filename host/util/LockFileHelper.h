#pragma once
// Test for a marker file: whether a file of the given bare name exists in the application folder
// (sys::getApplicationFolder). The file is looked for anew at every LockFileExists call. Only a bare
// name is accepted: an empty name, or one containing '/', '\\' or "..", never exists.
#include "platform/mfc/CString.h"

class LockFileHelper {
public:
    explicit LockFileHelper(const CString& name) : name_(name) {}

    bool LockFileExists() const;
    const CString& name() const { return name_; }

private:
    CString name_;
};
