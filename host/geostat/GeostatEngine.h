#pragma once
// The in-process kriging and simulation engines. Each entry reads its adapters into arrays, computes, and
// writes the result back from the calling thread in node order through setFloatValueAt (codes as floats).
//
// Grid: the output adapter's ni × nj columns and layers getMinK() .. getMaxK(), which must match nx, ny, nz of
// the block. Node (i, j, k) lies at (i·xinc, j·yinc, (kmax - k)·zinc), as the well adapter's getUnitX/Y/Z give
// the data; with `useXYZ` the cell centres and the data's X, Y, Z are taken instead (relative to the first
// cell centre). Keyout: a node is computed when the keyout adapter (if any) gives a non-zero integer;
// keyout-0 nodes are not written. Unestimated nodes (fewer than `ndmin` data, a singular system) receive
// -999 in every attribute; a run with singular systems reports one "WARNING" line through ms::warningLog.
// sisim reports an ncnode or ndmax larger than its lookup template or its data can give on a "WARNING" line
// there too and runs with the bound; sgsim and GRFSim there too the nodes they simulated without a locally
// varying mean (`ktype` 2, the mean grid undefined there), by simple kriging with `skmean`.
//
// Secondaries: `secondary` (kriging) and secondaries[1] (simulation) hold the locally varying mean (`ktype` 2)
// or the collocated secondary (`ktype` 4, standardized by `secMean`, `secVariance`). sgsim scores the mean as
// `itrt` asks (0 as given, 1 through the data's transform with its tails, 2 through its own normal scores;
// GeostatCore.h); GRFSim takes it in normal scores whatever `itrt` says. The simulation array
// holds five grids: [0] bivariate-transform secondary, [1] mean or secondary, [2] azimuth, [3] correlation
// coefficient, [4] visiting priority (larger first). sisim's array holds five per facies position p: [1] the
// prior probabilities (attributes 0 .. ncat - 1, read in order), [4] the visiting priority, [5p + 2] azimuth
// and [5p + 3] correlation of the category at position p; it must hold 5·(largest position + 1) pointers.
// Category positions: the index of the category when `variograms` has ncat entries, else the positions of
// the entries with a positive sill, in order.
//
// Working grids (fastKriging: 2 attributes, GRFSim: 4): the primary-only mean and variance (GRFSim also the
// standard normal deviate and the primary-only value) are kept there; with `cokrigingOnly` an entry
// recombines them with the secondary and `rho` (Bayesian updating) without a search.
//
// Failures: the entries with an error text fill it; kt3d, ik3d, sgsim and sisim, which have none, report it (a
// cancel aside) on an "ERROR: <entry>: <text>" line through ms::errorLog. A search asking for more than
// core::MAX_KRIGING_POINTS data and previously simulated nodes in one kriging system fails so before anything is
// computed; a simulation with `sstrat` 1 searches no data, so only its `ncnode` counts.
//
// Progress through the block's pointers every 1% of nodes; a cancel returns false with the error "Cancelled".
// Random numbers: a private generator seeded with `seed`. Results do not depend on the number of OpenMP
// threads. Entries may run concurrently on different adapters.
#include "host/geostat/GsLibParams.h"
#include "host/geostat/IGridData.h"
#include "host/geostat/IPointData.h"

#include <functional>
#include <string>
#include <vector>

namespace Qmk::Geostat {

// Each layer kriged in 2-D with the data of that layer.
bool krigingByLayer(const GsLibParams& params, IPointData* wells, IGridData* output, std::string& error);
bool fastKriging(const GsLibParams& params, IPointData* wells, IGridData* keyout, IGridData* secondary,
                 IGridData* working, IGridData* output, std::string& error);
bool GRFSim(const GsLibParams& params, IPointData* wells, IGridData* keyout, IGridData* const* secondaries,
            IGridData* working, IGridData* output, std::string& error);

// Test hooks: fail the next entry call with an error text (entries without an error text just return
// false); the block and adapter slots of the last call. Thread-safe.
namespace engineHooks {
void failNextCall(const std::string& errorText);
struct CallRecord {
    std::string entry;
    GsLibParams params;
    std::vector<const void*> slots;
    // The entries of a simulation's secondaries array: 5 (sgsim, GRFSim), or 5 per category position (sisim).
    std::vector<const void*> secondaries;
};
CallRecord lastCall();
// Called (when set) on the calling thread while an entry starts, with its record: the adapters are alive then,
// so a test can read them. Kept until replaced or cleared.
void setInspector(std::function<void(const CallRecord&)> inspector);
// Forgets the failure switch, the last call and the inspector.
void clear();
}  // namespace engineHooks

}  // namespace Qmk::Geostat

// Kriging (estimate in attribute 0, variance in attribute 1 when the output has two attributes).
bool kt3d(const Qmk::Geostat::GsLibParams& params, Qmk::Geostat::IPointData* wells, Qmk::Geostat::IGridData* keyout,
          Qmk::Geostat::IGridData* secondary, Qmk::Geostat::IGridData* output);
// Indicator kriging: ncat probabilities per node, attribute c for category c.
bool ik3d(const Qmk::Geostat::GsLibParams& params, Qmk::Geostat::IPointData* wells, Qmk::Geostat::IGridData* keyout,
          Qmk::Geostat::IGridData* indicators);
// Sequential Gaussian simulation; `distribution` gives the reference distribution under `ismooth` (columns
// `icolvr`, `icolwt`), `cuts` the class limits of the bivariate transform.
bool sgsim(const Qmk::Geostat::GsLibParams& params, Qmk::Geostat::IPointData* wells,
           Qmk::Geostat::IBaseData* distribution, Qmk::Geostat::IBaseData* cuts, Qmk::Geostat::IGridData* keyout,
           Qmk::Geostat::IGridData* const* secondaries, Qmk::Geostat::IGridData* output);
// Sequential indicator simulation: the simulated codes.
bool sisim(const Qmk::Geostat::GsLibParams& params, Qmk::Geostat::IPointData* wells, Qmk::Geostat::IBaseData* unused,
           Qmk::Geostat::IGridData* keyout, Qmk::Geostat::IGridData* const* secondaries,
           Qmk::Geostat::IGridData* output);
