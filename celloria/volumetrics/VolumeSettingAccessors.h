#pragma once
// The accessors of the volume-calculation settings (VolumeCalcSingleStyle, VolumeCalcStyle), written once.
// CELLORIA_VOLUME_FLAG(name, member): name() gives the flag by reference, name(v) stores it.
// CELLORIA_VOLUME_VALUE(Name, Type, member): getName() gives the value by reference, setName(v) stores it.
// A store changes only a different value and returns whether it did (a NaN double compares unequal: stored).

namespace volumeSettings {
template <class T>
bool assign(T& member, const T& value) {
    if (member == value) return false;
    member = value;
    return true;
}
}  // namespace volumeSettings

#define CELLORIA_VOLUME_FLAG(name, member)      \
    bool& name() { return member; }             \
    const bool& name() const { return member; } \
    bool name(bool v) { return volumeSettings::assign(member, v); }
#define CELLORIA_VOLUME_VALUE(Name, Type, member)    \
    Type& get##Name() { return member; }             \
    const Type& get##Name() const { return member; } \
    bool set##Name(const Type& v) { return volumeSettings::assign(member, v); }
