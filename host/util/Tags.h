#pragma once
// The host's object tags in one include: UniqueTag, KidTag, UniqueTagMap and their vectors.
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "host/util/UniqueTagMap.h"
#include "host/util/Vectors.h"
