#pragma once
// Setter helper of the settings records: stores the value and tells whether it changed.
template <class T>
bool assignChanged(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
