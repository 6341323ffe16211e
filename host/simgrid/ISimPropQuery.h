#pragma once
// The simulation-grid framework's property interfaces: how it reads and writes one value per
// simulation-grid index of any property. The query interfaces are virtual bases, so an object that
// implements both the float and the integer edit interfaces holds one ISimPropQuery, one
// ISimFloatPropQuery and one ISimIntPropQuery.
//
// Indices run from 0 to simGetNumPropValues() - 1. What a getter reports for an undefined value, and
// whether a setter stores it, is up to the implementing property. Objects are not deleted through these
// interfaces; thread-safety is that of the implementing property.

namespace Qmk::Trov::SimGrid {

class ISimPropQuery {
public:
    virtual int simGetNumPropValues() const = 0;

protected:
    virtual ~ISimPropQuery() = default;
};

class ISimFloatPropQuery : public virtual ISimPropQuery {
public:
    // True when index i lies within the property and `value` received its value.
    virtual bool simGetFloatPropValue(int i, double& value) const = 0;

protected:
    ~ISimFloatPropQuery() override = default;
};

class ISimIntPropQuery : public virtual ISimPropQuery {
public:
    virtual bool simGetIntPropValue(int i, int& value) const = 0;

protected:
    ~ISimIntPropQuery() override = default;
};

class ISimFloatPropEdit0 : public virtual ISimFloatPropQuery {
public:
    virtual void simSetFloatPropValue(int i, double value) = 0;

protected:
    ~ISimFloatPropEdit0() override = default;
};

class ISimIntPropEdit0 : public virtual ISimIntPropQuery {
public:
    virtual void simSetIntPropValue(int i, int value) = 0;

protected:
    ~ISimIntPropEdit0() override = default;
};

class ISimFloatPropEdit : public ISimFloatPropEdit0 {
protected:
    ~ISimFloatPropEdit() override = default;
};

class ISimIntPropEdit : public ISimIntPropEdit0 {
protected:
    ~ISimIntPropEdit() override = default;
};

}  // namespace Qmk::Trov::SimGrid
