#pragma once
// Base of every settings class: reference-counted, archivable, resettable to defaults, deep-copied on
// duplicate, with values that may be bound to workflow-variable expressions. Not thread-safe.
#include "host/base/Storable.h"
#include "host/util/Vectors.h"

class UniqueTagMap;

class Style : public Storable {
    DECLARE_DYNAMIC(Style)
    CELLORIA_IDENTITY(Style, Storable)
public:
    Style() = default;
    Style(const Style& other) : Storable(other), used_(other.used_) {}

    // The base part of a settings archive: its own version record (0).
    void Serialize(CArchive& ar) override;
    // Back to the defaults.
    virtual void reset() {}
    // Back to the defaults of an interactive session; the defaults unless a class says otherwise.
    virtual void resetInteractive() { reset(); }
    // Fixes every value bound to an expression at its current result and drops the expressions.
    virtual void clearVariableExpr() {}
    // Appends one text per value that may carry an expression; true when the texts are complete.
    virtual bool getVariableExpr(StringVector&) const { return true; }
    // Rewrites tags after the host copied or imported objects; returns whether a tag changed.
    virtual bool applyUniqueTagMap(const UniqueTagMap&) { return false; }

    // Whether the host has put these settings to use (off for a new object). Kept by copies, left alone by
    // reset, and never stored: the base record stays the version alone.
    bool isUsed() const { return used_; }
    void setUsed(bool used) { used_ = used; }

protected:
    ~Style() override = default;

private:
    bool used_ = false;
};
