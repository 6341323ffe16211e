#pragma once
// Typed columns of equal length, one value per row: boolean, integer, float, double, text, object tag and
// time columns (type codes 1 to 6 and 9). Rows are appended with the column's default value (false, 0, 0.0,
// empty text, the undefined tag, the time 0), erased by index ranges and copied between tables. Out-of-range
// rows and columns read as the type's empty value and writes to them are ignored. Texts and times are not
// numeric: as doubles they read as undefined. Value type; not thread-safe while changed.
#include "host/math/Undef.h"
#include "host/util/KidTag.h"
#include "host/util/Ranges.h"
#include "host/util/Time.h"
#include "platform/mfc/CString.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

namespace str {
// Type codes of typed values.
enum Type { UNKNOWN = 0, BOOL = 1, INT = 2, FLOAT = 3, DOUBLE = 4, STRING = 5, KIDTAG = 6, TIME = 9 };
}  // namespace str

class TypeVector {
public:
    using Data = std::variant<std::vector<char>, std::vector<int>, std::vector<float>, std::vector<double>,
                              std::vector<CString>, std::vector<KidTag>, std::vector<TimeSpec>>;

    explicit TypeVector(str::Type type) : type_(type) {
        switch (type) {
        case str::BOOL: data_ = std::vector<char>(); break;
        case str::INT: data_ = std::vector<int>(); break;
        case str::FLOAT: data_ = std::vector<float>(); break;
        case str::STRING: data_ = std::vector<CString>(); break;
        case str::KIDTAG: data_ = std::vector<KidTag>(); break;
        case str::TIME: data_ = std::vector<TimeSpec>(); break;
        default:
            type_ = str::DOUBLE;
            data_ = std::vector<double>();
            break;
        }
    }

    str::Type getType() const { return type_; }
    int size() const {
        return std::visit([](const auto& v) { return static_cast<int>(v.size()); }, data_);
    }
    void resize(int n) {
        std::visit([n](auto& v) { v.resize(static_cast<size_t>(std::max(n, 0)), defaultOf(v)); }, data_);
    }
    void freeExtra() {
        std::visit([](auto& v) { v.shrink_to_fit(); }, data_);
    }
    // Erases the rows of the ascending, non-overlapping inclusive ranges (clipped to the column).
    void eraseRanges(const Ranges& ranges) {
        std::visit(
            [&](auto& v) {
                for (auto it = ranges.pairs().rbegin(); it != ranges.pairs().rend(); ++it) {
                    const int first = std::max(it->first, 0);
                    const int last = std::min(it->second, static_cast<int>(v.size()) - 1);
                    if (first <= last) v.erase(v.begin() + first, v.begin() + last + 1);
                }
            },
            data_);
    }
    // Row `row` takes row `srcRow` of `src` (same type; otherwise nothing).
    void copyFromAt(int row, const TypeVector& src, int srcRow) {
        if (src.type_ != type_ || row < 0 || row >= size() || srcRow < 0 || srcRow >= src.size()) return;
        std::visit(
            [&](auto& v) {
                using V = std::decay_t<decltype(v)>;
                v[static_cast<size_t>(row)] = std::get<V>(src.data_)[static_cast<size_t>(srcRow)];
            },
            data_);
    }

    // The value as a double: booleans 0/1, tags their integer value, texts undefined.
    double getAt(int row) const {
        if (row < 0 || row >= size()) return UNDEF_DOUBLE;
        return std::visit(
            [row](const auto& v) -> double {
                using T = typename std::decay_t<decltype(v)>::value_type;
                const T& x = v[static_cast<size_t>(row)];
                if constexpr (std::is_same_v<T, CString> || std::is_same_v<T, TimeSpec>)
                    return UNDEF_DOUBLE;
                else if constexpr (std::is_same_v<T, KidTag>)
                    return x.isDef() ? x.value() : UNDEF_DOUBLE;
                else if constexpr (std::is_same_v<T, int>)
                    return x == UNDEF_INT ? UNDEF_DOUBLE : x;
                else if constexpr (std::is_same_v<T, float>)
                    return x == UNDEF_FLOAT ? UNDEF_DOUBLE : x;
                else
                    return static_cast<double>(x);
            },
            data_);
    }
    // Stores a double into a numeric column (booleans: non-zero is true); texts, tags and times ignore it.
    void setAt(int row, double value) {
        if (row < 0 || row >= size()) return;
        std::visit(
            [&](auto& v) {
                using T = typename std::decay_t<decltype(v)>::value_type;
                auto& x = v[static_cast<size_t>(row)];
                if constexpr (std::is_same_v<T, char>)
                    x = value != 0.0;
                else if constexpr (std::is_same_v<T, int>)
                    x = isDef(value) && value >= -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value)
                                                                                       : UNDEF_INT;
                else if constexpr (std::is_same_v<T, float>)
                    x = isDef(value) ? static_cast<float>(value) : UNDEF_FLOAT;
                else if constexpr (std::is_same_v<T, double>)
                    x = value;
            },
            data_);
    }
    bool getBoolAt(int row) const {
        const auto* v = std::get_if<std::vector<char>>(&data_);
        return v && row >= 0 && row < size() ? (*v)[static_cast<size_t>(row)] != 0 : false;
    }
    void setBoolAt(int row, bool value) {
        if (auto* v = std::get_if<std::vector<char>>(&data_); v && row >= 0 && row < size())
            (*v)[static_cast<size_t>(row)] = value;
    }
    CString getStringAt(int row) const {
        const auto* v = std::get_if<std::vector<CString>>(&data_);
        return v && row >= 0 && row < size() ? (*v)[static_cast<size_t>(row)] : CString();
    }
    void setStringAt(int row, const CString& value) {
        if (auto* v = std::get_if<std::vector<CString>>(&data_); v && row >= 0 && row < size())
            (*v)[static_cast<size_t>(row)] = value;
    }
    KidTag getKidTagAt(int row) const {
        const auto* v = std::get_if<std::vector<KidTag>>(&data_);
        return v && row >= 0 && row < size() ? (*v)[static_cast<size_t>(row)] : KidTag::undef();
    }
    void setKidTagAt(int row, KidTag value) {
        if (auto* v = std::get_if<std::vector<KidTag>>(&data_); v && row >= 0 && row < size())
            (*v)[static_cast<size_t>(row)] = value;
    }

    TimeSpec getTimeAt(int row) const {
        const auto* v = std::get_if<std::vector<TimeSpec>>(&data_);
        return v && row >= 0 && row < size() ? (*v)[static_cast<size_t>(row)] : TimeSpec();
    }
    void setTimeAt(int row, const TimeSpec& value) {
        if (auto* v = std::get_if<std::vector<TimeSpec>>(&data_); v && row >= 0 && row < size())
            (*v)[static_cast<size_t>(row)] = value;
    }

    // Display text of a value: str::get(value, format) (format: decimals or a str::Format); an undefined
    // value gives the empty text with emptyForUndef, else str::undef().
    static CString getLabel(double value, int format, bool emptyForUndef);
    // Display text of a row: numbers as by getLabel (integers and tags without decimals, booleans "1" or
    // "0"), texts as they are, times as "YYYY-MM-DD hh:mm:ss" (UTC). A row outside the column is undefined.
    CString getLabelAt(int row, int format, bool emptyForUndef) const;

    // The column's name (empty for the collections' built-in columns).
    const CString& getLabel() const { return label_; }
    void setLabel(const CString& label) { label_ = label; }

private:
    template <class V>
    static typename V::value_type defaultOf(const V&) {
        using T = typename V::value_type;
        if constexpr (std::is_same_v<T, KidTag>)
            return KidTag::undef();
        else
            return T{};
    }

    str::Type type_;
    Data data_;
    CString label_;
};

class TypeVectors {
public:
    int getNoColumns() const { return static_cast<int>(columns_.size()); }
    // Adds a column with one default value per existing row; returns its number.
    int addColumn(str::Type type) {
        TypeVector column(type);
        column.resize(getNoRows());
        columns_.push_back(std::move(column));
        return getNoColumns() - 1;
    }
    bool removeColumn(int n) {
        if (n < 0 || n >= getNoColumns()) return false;
        columns_.erase(columns_.begin() + n);
        return true;
    }
    int getNoRows() const { return columns_.empty() ? 0 : columns_.front().size(); }
    const TypeVector* column(int n) const {
        return n >= 0 && n < getNoColumns() ? &columns_[static_cast<size_t>(n)] : nullptr;
    }
    TypeVector* column(int n) { return n >= 0 && n < getNoColumns() ? &columns_[static_cast<size_t>(n)] : nullptr; }
    std::vector<TypeVector>& columns() { return columns_; }
    const std::vector<TypeVector>& columns() const { return columns_; }

    void appendRow() {
        for (auto& c : columns_) c.resize(c.size() + 1);
    }
    void resize(int rows) {
        for (auto& c : columns_) c.resize(rows);
    }
    void clearRows() { resize(0); }
    void freeExtra() {
        for (auto& c : columns_) c.freeExtra();
    }
    // Display text of a value (TypeVector::getLabelAt); the undefined text for a missing column.
    CString getLabelAt(int column, int row, int format, bool emptyForUndef) const {
        const TypeVector* c = this->column(column);
        return c ? c->getLabelAt(row, format, emptyForUndef)
                 : TypeVector::getLabel(UNDEF_DOUBLE, format, emptyForUndef);
    }
    // Row `row` of every column takes the same column's row `srcRow` of `src`.
    void copyFromAt(int row, const TypeVectors& src, int srcRow) {
        for (size_t c = 0; c < columns_.size() && c < src.columns_.size(); ++c)
            columns_[c].copyFromAt(row, src.columns_[c], srcRow);
    }

private:
    std::vector<TypeVector> columns_;
};
