/* The entry points of the receiver maker's USB library, as this copier calls them.
 * All use the C calling convention; integers are 32-bit unless the type says otherwise,
 * texts are zero-terminated byte strings. Multi-byte packet fields are read and written
 * only through the Get/Put functions, which fix the packet byte order. */
#ifndef PVRUSB_PVRUSB_H
#define PVRUSB_PVRUSB_H

#include <stdint.h>

#include "pvrusb/entry_points.h"

#if defined(_WIN32)
#define PVRUSB_CALL __cdecl
#if defined(PVRUSB_BUILDING)
#define PVRUSB_API __declspec(dllexport)
#else
#define PVRUSB_API
#endif
#else
#define PVRUSB_CALL
#if defined(PVRUSB_BUILDING)
#define PVRUSB_API __attribute__((visibility("default")))
#else
#define PVRUSB_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One function pointer type per entry point (PvrInitDeviceFn, ...) and the declarations,
 * both made from the one list in entry_points.h. */
#define PVRUSB_DECLARE_TYPE(ret, name, params) typedef ret(PVRUSB_CALL* Pvr##name##Fn) params;
#define PVRUSB_DECLARE_FUNCTION(ret, name, params) PVRUSB_API ret PVRUSB_CALL name params;
PVRUSB_ENTRY_POINTS(PVRUSB_DECLARE_TYPE)
PVRUSB_ENTRY_POINTS(PVRUSB_DECLARE_FUNCTION)
#undef PVRUSB_DECLARE_TYPE
#undef PVRUSB_DECLARE_FUNCTION

#ifdef __cplusplus
}
#endif

#endif
