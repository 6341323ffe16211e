#pragma once
// The engines' view of a table of records with attributes. Adapters override what they provide; the base
// keeps the attribute count, the attribute names and a comment. Reads a derived class does not override give
// 0 (counts, integers, `isIntData` false) or 3.4028235e38 (floats); writes it does not override are ignored.
// Not thread-safe: an engine reads and writes an adapter from one thread.
#include <string>
#include <vector>

namespace Qmk::Geostat {

class IBaseData {
public:
    IBaseData() = default;
    IBaseData(const IBaseData&) = default;
    IBaseData& operator=(const IBaseData&) = default;
    virtual ~IBaseData() = default;

    virtual bool isIntData() const { return false; }
    virtual int getNoData() const { return 0; }
    virtual int getNoAttr() const { return noAttr_; }
    virtual int getIntValue(int n, int attr) const;
    virtual float getFloatValue(int n, int attr) const;
    // A negative count is taken as 0; names of new attributes are empty.
    virtual void setNoAttr(int count);
    virtual void setIntValue(int n, int attr, int value);
    virtual void setFloatValue(int n, int attr, float value);

    // Ignored for an attribute outside 0 .. getNoAttr() - 1; a null text clears the name.
    void setAttrName(int attr, const char* name);
    void setComment(const char* comment);
    // The stored name; empty when unset or out of range.
    const std::string& getAttrName(int attr) const;
    const std::string& getComment() const { return comment_; }

private:
    int noAttr_ = 0;
    std::vector<std::string> names_;
    std::string comment_;
};

}  // namespace Qmk::Geostat
