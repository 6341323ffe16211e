#pragma once
// Recursive lock of the MFC stand-in: the thread that holds it may lock it again.
// CSingleLock locks it for a scope (RAII), so an exception leaves it unlocked.
#include "platform/mfc/MfcTypes.h"

#include <mutex>

class CCriticalSection {
public:
    BOOL Lock() {
        mutex_.lock();
        return TRUE;
    }
    BOOL Unlock() {
        mutex_.unlock();
        return TRUE;
    }
    std::recursive_mutex& native() { return mutex_; }

private:
    std::recursive_mutex mutex_;
};

class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection* section, BOOL initialLock = FALSE) : section_(section) {
        if (initialLock) Lock();
    }
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    BOOL Lock() {
        if (section_ && !locked_) {
            section_->Lock();
            locked_ = true;
        }
        return TRUE;
    }
    BOOL Unlock() {
        if (section_ && locked_) {
            section_->Unlock();
            locked_ = false;
        }
        return TRUE;
    }
    BOOL IsLocked() const { return locked_; }

private:
    CCriticalSection* section_;
    bool locked_ = false;
};
