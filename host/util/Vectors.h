#pragma once
// The host's typed vectors (see BaseVector for the archive form).
#include "host/util/BaseVector.h"
#include "host/util/ByteBool.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "platform/mfc/CString.h"

using IntVector = BaseVector<int>;
using UIntVector = BaseVector<unsigned>;
using FloatVector = BaseVector<float>;
using DoubleVector = BaseVector<double>;
using BoolVector = BaseVector<ByteBool>;
using StringVector = BaseVector<CString>;
using UniqueTagVector = BaseVector<UniqueTag>;
using KidTagVector = BaseVector<KidTag>;
