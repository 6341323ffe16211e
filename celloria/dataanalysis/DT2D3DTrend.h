#pragma once
// Base of the 2D and 3D trend steps: forward they subtract a scaled trend value from the data value, back
// they add it. The scaling of a trend value v: SCALING_NONE v; SCALING_LINEAR a * v + b; SCALING_FUNCTION
// the scaling function at v; any other value 0. An undefined trend value, an undefined a or b under
// SCALING_LINEAR, and SCALING_FUNCTION without a function or without a value at v all give an undefined
// scaled trend, hence an undefined result.
// A non-finite a or b is kept as the undefined value.
// Archive record: int32 version 0, the base record, scaling (uint32), a and b (doubles), function flag (one
// byte), then, when set, the scaling function's points record. A non-finite a, b or function coordinate read
// throws CArchiveException*.
#include "celloria/dataanalysis/DataTransformation.h"
#include "host/shapes/Function2.h"

#include <cstdint>

class CELLORIA_API DT2D3DTrend : public DataTransformation {
    CELLORIA_IDENTITY(DT2D3DTrend, DataTransformation)
public:
    enum Scaling : uint32_t { SCALING_NONE = 0, SCALING_LINEAR = 1, SCALING_FUNCTION = 2 };

    Scaling getScaling() const { return trend_.scaling; }
    bool setScaling(Scaling scaling);
    double getA() const { return trend_.a; }
    double getB() const { return trend_.b; }
    bool setA(double a);
    bool setB(double b);
    // The scaling function; null when there is none.
    const Function2* getFunction() const { return function_.get(); }
    Function2* getFunction() { return function_.get(); }
    // The scaling function becomes a deep copy of `function`; null clears it.
    void copyFunctionFrom(const Function2* function);
    // Releases the scaling function and makes a and b undefined; the scaling stays.
    void clear();

    bool isEqualTo(const DataTransformation& other, Comparison mode) const override;
    bool needsPoint() const override { return true; }

    void Serialize(CArchive& ar) override;

protected:
    DT2D3DTrend() = default;
    DT2D3DTrend(const DT2D3DTrend& other);
    ~DT2D3DTrend() override = default;

    using DataTransformation::copyFrom;
    virtual void copyFrom(const DT2D3DTrend& other);
    // The trend comparison (without the class test).
    bool isTrendEqualTo(const DT2D3DTrend& other, Comparison mode) const;
    // The scaled trend value, UNDEF_FLOAT when undefined.
    float scale(float value) const;
    // Resets the fields of this class to their defaults (for records that do not hold them).
    void resetTrend();
    // The trend part of a kind's record by the kind's record version: this class's record from version 1,
    // the bare base record before (loading it resets the trend).
    void serializeTrendPart(CArchive& ar, int kindVersion);
    // The value less (forward) or plus (back) a scaled trend; UNDEF_FLOAT where the trend is undefined.
    static float removeTrend(float value, float trend) { return isDef(trend) ? value - trend : UNDEF_FLOAT; }
    static float restoreTrend(float value, float trend) { return isDef(trend) ? value + trend : UNDEF_FLOAT; }

private:
    static DT2D3DTrend* unconst(const DT2D3DTrend* step) { return const_cast<DT2D3DTrend*>(step); }

    // The trend settings, in the archive's order; the scaling function (copied deep, compared by its
    // points) is kept beside them.
    struct TrendSettings {
        Scaling scaling = SCALING_NONE;
        double a = UNDEF_DOUBLE;
        double b = UNDEF_DOUBLE;
        bool operator==(const TrendSettings&) const = default;
    };
    // The settings as they change the transform in `mode`: a and b count under linear scaling only, unless
    // every setting is compared.
    TrendSettings trendInEffect(Comparison mode) const;

    TrendSettings trend_;
    shared::Ptr<Function2> function_;
};
