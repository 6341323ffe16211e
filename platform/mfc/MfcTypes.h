#pragma once
// Fixed-width Windows type names used by the MFC stand-in and its callers.
#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD_PTR = uintptr_t;
using LPCSTR = const char*;
using LPCTSTR = const char*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#if defined(CELLORIA_PLATFORM_BUILDING)
#define MFC_API __attribute__((visibility("default")))
#else
#define MFC_API __attribute__((visibility("default")))
#endif
