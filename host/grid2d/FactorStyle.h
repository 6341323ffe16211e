#pragma once
// The factor of an uncertainty run: kind 0 a constant (a DoubleStyle), kind 1 a surface named by tag (a
// UniqueTagStyle). Host choice: other kinds exist only as the kind code of a subclass. Not thread-safe for writes.
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/util/UniqueTag.h"

class FactorStyle : public Shared {
    CELLORIA_IDENTITY(FactorStyle, Identifyable)
public:
    // 0 constant, 1 surface by tag.
    virtual int getKind() const = 0;

protected:
    FactorStyle() = default;
    FactorStyle(const FactorStyle& other) = default;
};

class DoubleStyle : public FactorStyle {
    CELLORIA_IDENTITY(DoubleStyle, FactorStyle)
public:
    static shared::Ptr<DoubleStyle> create(double value) { return shared::Ptr<DoubleStyle>(new DoubleStyle(value)); }
    Shared* duplicate() const override { return new DoubleStyle(*this); }
    int getKind() const override { return 0; }
    double get() const { return value_; }
    void set(double value) { value_ = value; }

protected:
    explicit DoubleStyle(double value) : value_(value) {}
    DoubleStyle(const DoubleStyle& other) = default;

private:
    double value_ = 0.0;
};

class UniqueTagStyle : public FactorStyle {
    CELLORIA_IDENTITY(UniqueTagStyle, FactorStyle)
public:
    static shared::Ptr<UniqueTagStyle> create(const UniqueTag& tag) {
        return shared::Ptr<UniqueTagStyle>(new UniqueTagStyle(tag));
    }
    Shared* duplicate() const override { return new UniqueTagStyle(*this); }
    int getKind() const override { return 1; }
    const UniqueTag& getTag() const { return tag_; }

protected:
    explicit UniqueTagStyle(const UniqueTag& tag) : tag_(tag) {}
    UniqueTagStyle(const UniqueTagStyle& other) = default;

private:
    UniqueTag tag_;
};
