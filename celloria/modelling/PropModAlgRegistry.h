#pragma once
// PropModAlgRegistry: the algorithm behind each modelling method code (geoEnums::GlobalInterpType). The
// subsystems that hold the algorithms register a creator per code when the library loads, each through a
// static PropModAlgRegistry::Registrar in its own source, so that the modelling framework names none of
// them; the run driver then only reads the registry (create) and fails cleanly for a code without a
// creator. Tests that register restore what they replaced (add returns it).
//
// The codes and their algorithms (geoEnums:: names; MainPropModAlg::createPropModAlg maps a code to its entry):
//   code    name                       algorithm (registered in)
//   6       INTERP_LAYER_KRIGING       the entry of 16 with the engine (canUseGeostatDll), else of 7
//   7       INTERP_INTERPOLATION       PropInterpAlg (MainPropModAlg.cpp); also every code below 6 or above 29
//   8, 28   INTERP_SGSIM, _GRF_SIM     SgSimAlg (SgSimAlg.cpp)
//   9, 11   INTERP_TGSIM, _TGTSIM      TgSimAlg (TgSimAlg.cpp)
//   10      INTERP_SISIM               SiSimAlg (SiSimAlg.cpp)
//   12      INTERP_FACIES              PropInterpAlg (MainPropModAlg.cpp); the driver runs each facies instead
//   13      INTERP_ASSIGN              PropAssignAlg (MainPropModAlg.cpp)
//   14      INTERP_OBJECT              FaciesObjectAlg (FaciesObjectAlg.cpp)
//   15      INTERP_USER                UsersModAlg (UsersModAlg.cpp)
//   16, 27  INTERP_KRIGING, _FAST_KRIGING  Kt3DAlg (Kt3DAlg.cpp)
//   17      INTERP_INDICATOR_KRIGING   Ik3DAlg (Ik3DAlg.cpp)
//   18-25   INTERP_HOST_FIRST to _LAST (19 INTERP_NOT_CHOSEN among them): PropInterpAlg (MainPropModAlg.cpp)
//   26      INTERP_ESTIMATION          the host's class "EstimationAlg" (MainPropModAlg.cpp)
//   29      INTERP_MULTIPOINT          the host's class "MPFaciesAlgorithm" (MainPropModAlg.cpp)
//
// Thread-safety: every member may be called from any thread (a lock guards the table); the library itself
// changes the table only while it loads.
#include "celloria/Export.h"
#include "host/base/SharedPtr.h"
#include "host/util/GlobalInterpType.h"

class BasePropModAlg;

class CELLORIA_API PropModAlgRegistry {
public:
    using Creator = shared::Ptr<BasePropModAlg> (*)();

    // Registers the creator of a method code, replacing the earlier one; a null creator removes the code.
    // Returns the creator it replaced (null when there was none).
    static Creator add(int methodCode, Creator creator);
    // The creator registered for the code; null when none.
    static Creator find(int methodCode);
    // A new algorithm from the code's creator; null when the code has no creator (or it gives none).
    static shared::Ptr<BasePropModAlg> create(int methodCode);

    // Registers a creator at library load: `static const PropModAlgRegistry::Registrar r(code, &make);`.
    struct CELLORIA_API Registrar {
        Registrar(int methodCode, Creator creator) { add(methodCode, creator); }
    };
};
