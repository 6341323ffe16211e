#pragma once
// Archive forms of the workflow-variable values that the modelling settings records hold, beside the
// two-way value routines of ArchiveRecords.h (which every record also uses).
//
// A vector of Variable<float> or Variable<double>: int32 count, then every element in its record form
// (int32 version 0, the value, the expression as CString). Loading never trusts the count: a negative one,
// or one that cannot fit in the bytes left (at least 9 bytes per float element, 13 per double element),
// throws CArchiveException* before anything is resized; a short or newer element throws as
// Variable::serialize does. On any failure the vector keeps its old contents. Storing a vector longer than
// an int32 count can carry throws CArchiveException* (genericException) before writing.
// Helpers keep no state.
#include "celloria/Export.h"
#include "host/base/Variable.h"
#include "platform/mfc/CArchive.h"

#include <vector>

using FloatVariables = std::vector<Variable<float>>;
using DoubleVariables = std::vector<Variable<double>>;

CELLORIA_API void serializeVariableVector(CArchive& ar, FloatVariables& values);
CELLORIA_API void serializeVariableVector(CArchive& ar, DoubleVariables& values);

// The value of an older float setting as a double setting: the value widened (the undefined float becomes
// the undefined double), the expression copied, the stamp 0 so that the expression is evaluated afresh.
CELLORIA_API Variable<double> toDoubleVariable(const Variable<float>& value);
