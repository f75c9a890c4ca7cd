/* The window handle that the receiver library receives from the copier (StartPnpNotice,
 * UsbTaskFileSend, UsbTaskFileReceive) on systems without native window handles.
 * The library may post to it from any thread of its own. It keeps the handle alive with
 * retain/release for as long as it may post; posting to a window whose owner is gone is
 * silently dropped, like posting to a destroyed window.
 * For WM_DEVICECHANGE the lparam points to a notification block whose first 32-bit field
 * is its size in bytes; post copies the block, so the caller may free it at once. */
#ifndef PLATFORM_PVR_WINDOW_ABI_H
#define PLATFORM_PVR_WINDOW_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PvrWindow PvrWindow;

struct PvrWindow {
  /* Queues a message for the window's owner thread. Returns non-zero when queued. */
  int32_t (*post)(PvrWindow* self, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  void (*retain)(PvrWindow* self);
  void (*release)(PvrWindow* self);
};

/* Message numbers the receiver library and the copier share. */
#define PVR_WM_DEVICECHANGE 537u
#define PVR_WM_COMMAND 273u
#define PVR_WM_TIMER 275u

/* Device-change events and the device-interface notification layout:
 * 32-bit size at offset 0, 32-bit device type (5) at offset 4, a 16-byte class id and
 * 4 reserved bytes, then the zero-terminated device path from offset 28. */
#define PVR_DBT_DEVICEARRIVAL 0x8000u
#define PVR_DBT_DEVICEREMOVECOMPLETE 0x8004u
#define PVR_DBT_DEVTYP_DEVICEINTERFACE 5u
#define PVR_DBT_NAME_OFFSET 28u

#ifdef __cplusplus
}
#endif

#endif
