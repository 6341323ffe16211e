#pragma once
// The host's unit kit, as far as the library uses it: depth units with their factor to metres, and
// units of a quantity that convert a value to SI. Pure values; thread-safe.
namespace unitsKit {

enum DepthUnit : int {
    DEPTH_METER = 0,
    DEPTH_FEET = 1,
};

// Units of volume; the host converts, the library only keeps the choice.
enum VolumeUnit : int {
    VOLUME_CUBIC_METER = 0,
    VOLUME_CUBIC_FEET = 1,
    VOLUME_BARREL = 2,
};
// Metres per unit: 1 for metres, 0.3048 for feet; 1 for any other code.
double getConversionFactorToMeter(DepthUnit unit);
// The factor that turns a length in `from` into one in `to`: toMeter(from) / toMeter(to).
double getConversionFactorFromTo(DepthUnit from, DepthUnit to);
// Cubic metres per unit: 1, 0.3048^3 for cubic feet, 0.158987294928 for a barrel; 1 for any other code.
double getVolumeConversionFactorToCubicMeter(VolumeUnit unit);
// The factor that turns a volume measured with lengths in `xy` (twice) and `z` into the unit `volume`.
double getVolumeConversionFactor(DepthUnit xy, DepthUnit z, VolumeUnit volume);

}  // namespace unitsKit

// A unit of some quantity (volume, area, ...).
class IUnit {
public:
    virtual ~IUnit() = default;
    // The value, given in this unit, expressed in the SI unit of its quantity.
    virtual double convertToSI(double value) const = 0;
};

// A unit that is a fixed multiple of the SI unit (1 for the SI unit itself).
class LinearUnit : public IUnit {
public:
    explicit LinearUnit(double toSI = 1.0) : toSI_(toSI) {}
    double convertToSI(double value) const override { return value * toSI_; }

private:
    double toSI_;
};
